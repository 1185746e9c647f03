// CBrelvaneDlg: the tool's window. It holds the connection and terminal fields, the command
// buttons, the frame box (the last frame sent, and the input of 自定义) and the reply box, owns the
// connection, and wires each button to the protocol and the connection.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "net/connection_site.h"
#include "net/receive_worker.h"
#include "net/traffic_tap.h"
#include "platform/dialog/dialog.h"
#include "platform/sockets/socket_handle.h"
#include "protocol/key_text.h"
#include "protocol/terminal_messages.h"
#include "ui/timed_send_site.h"

namespace inspector {
class Inspector;
}
class CTimedSendDlg;

class CBrelvaneDlg : public platform::CDialogEx, public net::ConnectionSite, private TimedSendSite
{
public:
    explicit CBrelvaneDlg(platform::CWnd *pParent = nullptr);
    ~CBrelvaneDlg() override;

    // What the receive worker uses of the window.
    void SetConnectEnabled(bool enabled) override;
    void AppendReply(std::u16string_view blockText) override;

    // The connection's socket, for tests that look at the connection from the server's side.
    const std::atomic<platform::SOCKET> &Socket() const { return m_socket; }

protected:
    void DoDataExchange(platform::CDataExchange *pDX) override;
    platform::BOOL OnInitDialog() override;
    std::span<const platform::MessageMapEntry> GetMessageMap() const override;

    void OnOK() override;
    void OnCancel() override;
    void OnSysCommand(platform::UINT nID, platform::LPARAM lParam);
    void OnBnClickedConnect();
    void OnBnClickedLogin();
    void OnBnClickedHeartbeat();
    void OnBnClickedCustom();
    void OnBnClickedClear();
    void OnBnClickedLocate();

    // Shows one frame in the frame box and sends it when connected.
    void SendFrame(const protocol::TerminalMessage &message);
    // Recomputes m_szKeyText from the pre-shared key; on a refusal it is left all zero.
    protocol::KeyTextResult GetKeyText();

    char m_szKeyText[33] = {};
    std::atomic<platform::SOCKET> m_socket {0};
    platform::IconId m_hIcon;
    std::u16string m_strPort;
    std::u16string m_strImei;
    std::u16string m_strPresharedKey;
    std::u16string m_strFrameText;
    std::u16string m_strLonLat;
    std::u16string m_strReply;
    platform::CButton m_btnConnect;
    platform::CEdit m_editReply;
    platform::CEdit m_editFrame;
    platform::CEdit m_editHost;
    std::u16string m_strHost;

    // The 协议解析 window's view of the connection: every frame sent and received goes through the
    // tap to the inspector, which records from OnInitDialog on and shows itself on demand.
    net::TrafficTap m_tap;
    std::unique_ptr<inspector::Inspector> m_inspector;

    // 定时发送, opened from the system menu; it works the window through the commands below.
    std::unique_ptr<CTimedSendDlg> m_timedSend;
    void OpenTimedSend();
    void CloseTimedSend();
    bool IsConnected() override;
    std::u16string_view ConnectQuietly() override;
    void SendLogin() override;
    void SendHeartbeat() override;
    void SendPosition(std::u16string_view lonLat) override;
    std::u16string BoxText(int nID) override;
    std::uint64_t LoginsAnswered() override;

private:
    // Last, so that it is ended before anything it reaches is destroyed.
    net::ReceiveWorker m_worker;

    static const platform::MessageMapEntry messageMap[];
};
