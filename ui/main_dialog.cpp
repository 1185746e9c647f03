// The main window's commands.
#include "ui/main_dialog.h"

#include <cstring>
#include <vector>

#include "net/server_connection.h"
#include "platform/dialog/wait_cursor.h"
#include "protocol/hand_built_frame.h"
#include "protocol/hex_text.h"
#include "protocol/terminal_messages.h"
#include "res/dialog_templates.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "ui/about_dialog.h"
#include "ui/inspector/inspector.h"

using namespace platform;

CBrelvaneDlg::CBrelvaneDlg(CWnd *pParent)
    : CDialogEx(res::kMainDialogTemplate, pParent), m_hIcon {IDI_APP_ICON}
{ }

CBrelvaneDlg::~CBrelvaneDlg()
{
    // The worker may be blocked in a receive; the socket itself stays open, as closing the window
    // never closed it.
    m_worker.Stop();
}

// Button 3 (取消) has no entry: clicking it does nothing.
const MessageMapEntry CBrelvaneDlg::messageMap[] = {
    OnWmSysCommand(&CBrelvaneDlg::OnSysCommand),
    OnBnClicked(IDC_CONNECT, &CBrelvaneDlg::OnBnClickedConnect),
    OnBnClicked(IDC_LOGIN, &CBrelvaneDlg::OnBnClickedLogin),
    OnBnClicked(IDC_HEARTBEAT, &CBrelvaneDlg::OnBnClickedHeartbeat),
    OnBnClicked(IDC_CUSTOM, &CBrelvaneDlg::OnBnClickedCustom),
    OnBnClicked(IDC_CLEAR, &CBrelvaneDlg::OnBnClickedClear),
    OnBnClicked(IDC_LOCATE, &CBrelvaneDlg::OnBnClickedLocate),
};

std::span<const MessageMapEntry> CBrelvaneDlg::GetMessageMap() const
{
    return messageMap;
}

void CBrelvaneDlg::DoDataExchange(CDataExchange *pDX)
{
    CDialogEx::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_PORT, m_strPort);
    DDX_Text(pDX, IDC_IMEI, m_strImei);
    DDX_Text(pDX, IDC_PSK, m_strPresharedKey);
    DDX_Text(pDX, IDC_FRAME, m_strFrameText);
    DDX_Text(pDX, IDC_LONLAT, m_strLonLat);
    DDX_Text(pDX, IDC_REPLY, m_strReply);
    DDX_Control(pDX, IDC_CONNECT, m_btnConnect);
    DDX_Control(pDX, IDC_REPLY, m_editReply);
    DDX_Control(pDX, IDC_FRAME, m_editFrame);
    DDX_Control(pDX, IDC_HOST, m_editHost);
    DDX_Text(pDX, IDC_HOST, m_strHost);
}

BOOL CBrelvaneDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();

    m_inspector = std::make_unique<inspector::Inspector>(
        m_tap, [this] { return GetDlgItem(IDC_PSK)->GetWindowText(); }, GetSafeHwnd());

    if (CMenu *pSysMenu = GetSystemMenu(FALSE)) {
        // The inspector's entry comes before the About entry, which stays last.
        const std::u16string_view strInspectorMenu = res::LoadString(IDS_INSPECTOR_MENU);
        if (!strInspectorMenu.empty() && m_inspector) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_INSPECTOR, strInspectorMenu);
        }
        const std::u16string_view strAboutMenu = res::LoadString(IDS_ABOUT_MENU);
        if (!strAboutMenu.empty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_ABOUT, strAboutMenu);
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    return TRUE;
}

void CBrelvaneDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    if ((nID & 0xFFF0) == IDM_ABOUT) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else if ((nID & 0xFFF0) == IDM_INSPECTOR && m_inspector) {
        m_inspector->Show();
    } else {
        CDialogEx::OnSysCommand(nID, lParam);
    }
}

void CBrelvaneDlg::SetConnectEnabled(bool enabled)
{
    m_btnConnect.EnableWindow(enabled ? TRUE : FALSE);
}

void CBrelvaneDlg::AppendReply(std::u16string_view blockText)
{
    m_editReply.AppendText(blockText);
}

void CBrelvaneDlg::OnBnClickedConnect()
{
    UpdateData(TRUE);
    std::u16string_view refusal;
    {
        // The lookup and the connect block the window; the wait cursor says so, and is gone
        // before a refusal is shown.
        CWaitCursor wait;
        refusal = net::ConnectToServer(m_socket, m_strHost, m_strPort, *this, m_worker, &m_tap);
    }
    if (!refusal.empty())
        MessageBox(refusal);
}

void CBrelvaneDlg::OnBnClickedLogin()
{
    UpdateData(TRUE);
    const protocol::TerminalMessage login = protocol::MakeLogin(m_strImei);
    if (!login.refusal.empty()) {
        MessageBox(login.refusal);
        return;
    }
    SendFrame(login);
}

void CBrelvaneDlg::OnBnClickedHeartbeat()
{
    UpdateData(TRUE);
    SendFrame(protocol::MakeHeartbeat());
}

void CBrelvaneDlg::OnBnClickedLocate()
{
    UpdateData(TRUE);
    const protocol::TerminalMessage position = protocol::MakePosition(m_strLonLat);
    if (!position.refusal.empty()) {
        MessageBox(position.refusal);
        return;
    }
    SendFrame(position);
}

void CBrelvaneDlg::OnBnClickedCustom()
{
    UpdateData(TRUE);
    const protocol::HandBuiltFrame frame
        = protocol::CheckHandBuiltFrame(m_strFrameText, [this] { return GetKeyText(); });
    if (!frame.refusal.empty()) {
        MessageBox(frame.refusal);
        return;
    }
    // The operator sees the corrected check before the frame is shown or sent.
    if (!frame.notice.empty())
        MessageBox(frame.notice);
    m_editFrame.SetWindowText(protocol::HexDump(frame.bytes));
    net::SendFrameBytes(m_socket, frame.bytes.data(), frame.bytes.size(), &m_tap);
}

void CBrelvaneDlg::OnBnClickedClear()
{
    m_editReply.SetWindowText(u"");
}

void CBrelvaneDlg::SendFrame(const protocol::TerminalMessage &message)
{
    const protocol::KeyTextResult key = GetKeyText();
    if (!key.refusal.empty()) {
        MessageBox(key.refusal);
        return;
    }
    protocol::KeyText keyText;
    std::memcpy(keyText.data(), m_szKeyText, keyText.size());
    const std::vector<std::uint8_t> frame = protocol::BuildFrame(message, keyText);
    m_editFrame.SetWindowText(protocol::HexDump(frame));
    net::SendFrameBytes(m_socket, frame.data(), frame.size(), &m_tap);
}

protocol::KeyTextResult CBrelvaneDlg::GetKeyText()
{
    std::memset(m_szKeyText, 0, sizeof m_szKeyText);
    const protocol::KeyTextResult result = protocol::DeriveKeyText(m_strPresharedKey);
    if (result.refusal.empty())
        std::memcpy(m_szKeyText, result.keyText.data(), result.keyText.size());
    return result;
}
