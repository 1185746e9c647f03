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
#include "ui/timed_send_dialog.h"

using namespace platform;

// Carries out the main window's commands. A click copies the boxes into members with UpdateData,
// the protocol functions build a message or give a refusal text, and an accepted frame is shown in
// the frame box and sent on m_socket through m_tap. An empty refusal means success. SendFrame and
// GetKeyText work from the members, not the boxes, so a handler calls UpdateData(TRUE) before
// them. The timed-send companion comes in through the TimedSendSite methods at the end, which
// reuse the click handlers, and the Connect button's enabled state doubles as the record of
// whether there is a connection.
CBrelvaneDlg::CBrelvaneDlg(CWnd *pParent)
    : CDialogEx(res::kMainDialogTemplate, pParent), m_hIcon {IDI_APP_ICON}
{ }

CBrelvaneDlg::~CBrelvaneDlg()
{
    // The companion holds references to this window as its site and its owner, so it goes first,
    // while everything it can reach through them still exists.
    m_timedSend.reset();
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
    // Until the first exchange binds it, m_btnConnect has no window handle, a case IsConnected
    // tests for.
    DDX_Control(pDX, IDC_CONNECT, m_btnConnect);
    DDX_Control(pDX, IDC_REPLY, m_editReply);
    DDX_Control(pDX, IDC_FRAME, m_editFrame);
    DDX_Control(pDX, IDC_HOST, m_editHost);
    DDX_Text(pDX, IDC_HOST, m_strHost);
}

BOOL CBrelvaneDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();

    // The lambda reads the key box itself, not m_strPresharedKey, so the inspector gets what is
    // typed there now, even if no command has fetched it yet.
    m_inspector = std::make_unique<inspector::Inspector>(
        m_tap, [this] { return GetDlgItem(IDC_PSK)->GetWindowText(); }, GetSafeHwnd());

    if (CMenu *pSysMenu = GetSystemMenu(FALSE)) {
        // The inspector's and 定时发送's entries come before the About entry, which stays last.
        pSysMenu->AppendMenu(MF_SEPARATOR);
        const std::u16string_view strInspectorMenu = res::LoadString(IDS_INSPECTOR_MENU);
        // An empty text leaves the entry out, so the menu gets no blank line.
        if (!strInspectorMenu.empty() && m_inspector)
            pSysMenu->AppendMenu(MF_STRING, IDM_INSPECTOR, strInspectorMenu);
        const std::u16string_view strTimedSendMenu = res::LoadString(IDS_TIMED_SEND_MENU);
        if (!strTimedSendMenu.empty())
            pSysMenu->AppendMenu(MF_STRING, IDM_TIMED_SEND, strTimedSendMenu);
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
    // Windows uses the low four bits of a system command for itself, so they are masked off first:
    // 0xF012 compares as 0xF010. An IDM_ value handled here must therefore have those bits zero,
    // or it would not match.
    if ((nID & 0xFFF0) == IDM_ABOUT) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else if ((nID & 0xFFF0) == IDM_INSPECTOR && m_inspector) {
        m_inspector->Show();
    } else if ((nID & 0xFFF0) == IDM_TIMED_SEND) {
        OpenTimedSend();
    } else {
        CDialogEx::OnSysCommand(nID, lParam);
    }
}

// Also changes what IsConnected answers, since that reads the button: a disabled button counts as
// connected.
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
    // The wait cursor is gone before a refusal is shown.
    const std::u16string_view refusal = ConnectQuietly();
    if (!refusal.empty())
        MessageBox(refusal);
}

// Returns the refusal instead of showing it, so that the timed-send dialog can decide between a
// message and another try. An empty result means the connection was made.
std::u16string_view CBrelvaneDlg::ConnectQuietly()
{
    UpdateData(TRUE);
    // The lookup and the connect block the window; the wait cursor says so.
    CWaitCursor wait;
    return net::ConnectToServer(m_socket, m_strHost, m_strPort, *this, m_worker, &m_tap);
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
    // A heartbeat has no field that could be refused, but SendFrame still needs the key fetched
    // here.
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
    // The key is handed over as a callback, so it is derived only if the check asks for it.
    const protocol::HandBuiltFrame frame
        = protocol::CheckHandBuiltFrame(m_strFrameText, [this] { return GetKeyText(); });
    if (!frame.refusal.empty()) {
        MessageBox(frame.refusal);
        return;
    }
    // The operator sees the corrected check before the frame is shown or sent.
    if (!frame.notice.empty())
        MessageBox(frame.notice);
    // The frame box is input and output at once: the text typed there is replaced by the dump of
    // the bytes that go out.
    m_editFrame.SetWindowText(protocol::HexDump(frame.bytes));
    net::SendFrameBytes(m_socket, frame.bytes.data(), frame.bytes.size(), &m_tap);
}

void CBrelvaneDlg::OnBnClickedClear()
{
    m_editReply.SetWindowText(u"");
}

void CBrelvaneDlg::SendFrame(const protocol::TerminalMessage &message)
{
    // Fills m_szKeyText as a side effect; the copy below takes the key from there, and KeyText
    // must not be larger than that buffer's 33 bytes. A refused key ends here, before the frame
    // box changes.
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
    // Cleared first, so that a refused or shorter key leaves nothing of the previous one behind.
    std::memset(m_szKeyText, 0, sizeof m_szKeyText);
    const protocol::KeyTextResult result = protocol::DeriveKeyText(m_strPresharedKey);
    if (result.refusal.empty())
        std::memcpy(m_szKeyText, result.keyText.data(), result.keyText.size());
    return result;
}

// --- 定时发送.

void CBrelvaneDlg::OpenTimedSend()
{
    // One companion at a time. A closed one stays in m_timedSend until the next opening, because
    // it holds the settings last used.
    if (m_timedSend && !m_timedSend->IsClosed())
        return;
    CTimedSendDlg::Settings settings;
    if (m_timedSend)
        settings = m_timedSend->m_settings;
    // TimedSendSite is a private base, so the conversion has to be made here, inside a member;
    // make_unique could not do it from *this.
    TimedSendSite &site = *this;
    m_timedSend = std::make_unique<CTimedSendDlg>(site, *this);
    // Set before Create, so that the dialog's first data exchange fills its boxes with them.
    m_timedSend->m_settings = settings;
    m_timedSend->Create(this);
}

void CBrelvaneDlg::CloseTimedSend()
{
    // The IsClosed test keeps a dialog that has already ended from being ended again.
    if (m_timedSend && !m_timedSend->IsClosed())
        m_timedSend->Close();
}

// The main window ends with its companion: no timer sends for a window that is gone.
void CBrelvaneDlg::OnOK()
{
    CloseTimedSend();
    CDialogEx::OnOK();
}

void CBrelvaneDlg::OnCancel()
{
    CloseTimedSend();
    CDialogEx::OnCancel();
}

bool CBrelvaneDlg::IsConnected()
{
    // Without a window handle the button is not bound yet, and the answer is no. Otherwise a
    // disabled button means connected.
    return m_btnConnect.GetSafeHwnd() != nullptr && !m_btnConnect.IsWindowEnabled();
}

void CBrelvaneDlg::SendLogin()
{
    OnBnClickedLogin();
}

void CBrelvaneDlg::SendHeartbeat()
{
    OnBnClickedHeartbeat();
}

void CBrelvaneDlg::SendPosition(std::u16string_view lonLat)
{
    // The point goes through the box because the click handler reads it from there; it stays
    // visible afterwards. An empty lonLat sends the box as it stands.
    if (!lonLat.empty())
        GetDlgItem(IDC_LONLAT)->SetWindowText(lonLat);
    OnBnClickedLocate();
}

std::u16string CBrelvaneDlg::BoxText(int nID)
{
    // Reads the control directly and leaves the members alone, so a timed run sees edits made
    // while it is going.
    return GetDlgItem(nID)->GetWindowText();
}

std::uint64_t CBrelvaneDlg::LoginsAnswered()
{
    // The inspector hears every frame of the window's connections from the start and pairs each
    // reply with its request: the one place in the window that knows what a reply answered.
    return m_inspector ? m_inspector->LoginsAnswered() : 0;
}
