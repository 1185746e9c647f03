// CTimedSendDlg: 定时发送, the main window's companion that keeps its terminal alive. Heartbeats
// and positions go out on timers through the main window's own commands; positions come from the
// 经纬度 box or a route file; a dropped connection is connected again with the tools' backoff and
// logged in before anything else.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/dialog/dialog.h"
#include "route/playback.h"
#include "route/route.h"
#include "session/backoff.h"
#include "ui/timed_send_site.h"
#include "ui/timed_send_values.h"

class CTimedSendDlg : public platform::CDialogEx
{
public:
    // site is the main window, owner its window; both outlive this dialog.
    CTimedSendDlg(TimedSendSite &site, platform::CWnd &owner);
    ~CTimedSendDlg() override;

    // What the operator typed, kept when the dialog is opened again.
    struct Settings
    {
        std::u16string heartbeatInterval;
        std::u16string positionInterval;
        int source = 0; // 0: the 经纬度 box, 1: the route file
        std::u16string routeFile;
        int loop = platform::BST_UNCHECKED;
        int followTime = platform::BST_UNCHECKED;
        int autoReconnect = platform::BST_UNCHECKED;
    };
    Settings m_settings;

    bool IsRunning() const { return m_running; }
    // Whether the operator closed the dialog (or the main window closed it).
    bool IsClosed() const { return m_closed; }
    // Stops the timers and ends the dialog, as its close box does.
    void Close();

protected:
    platform::BOOL OnInitDialog() override;
    void DoDataExchange(platform::CDataExchange *pDX) override;
    std::span<const platform::MessageMapEntry> GetMessageMap() const override;
    void OnOK() override; // Enter: 开始
    void OnCancel() override; // Escape and the close box

    void OnBnClickedStart();
    void OnBnClickedStop();
    void OnBnClickedBrowse();
    void OnBnClickedSource();
    void OnTimer(platform::UINT_PTR nIDEvent);

private:
    using Clock = std::chrono::steady_clock;

    // Checks everything a run needs; on a refusal shows it and returns false.
    bool Prepare();
    // Heartbeats on their timer and the next position at once, on a logged-in connection.
    void Resume();
    // The sends; false when one was refused, which stops the run and shows why.
    bool KeyIsUsable();
    bool LogInNow(); // after a connection this dialog made
    bool SendHeartbeatNow();
    bool SendPositionNow();
    void OnConnectionLost();
    // The backoff comes back to its first wait once the login of a connection this dialog made
    // is answered: a server that accepts and closes at once has not served the terminal.
    void NoteLoginAnswer();
    void ScheduleReconnect();
    void TryReconnect();
    // Ends the run; reason empty for the operator's 停止. A refusal text, when given, is shown in
    // a box once the timers are off.
    void StopRun(std::u16string_view reason, std::u16string_view refusal = {});
    void EnableControls();
    void ShowStatus();

    static const platform::MessageMapEntry messageMap[];

    TimedSendSite &m_site;
    platform::CWnd &m_owner;
    bool m_closed = false;
    platform::CButton m_btnSourceRoute;

    // The run.
    bool m_running = false;
    bool m_inTimer = false; // a timer's handler is under way (a box it shows runs a loop)
    timedsend::RunState m_state = timedsend::RunState::NotStarted;
    std::u16string m_stopReason;
    std::optional<unsigned> m_heartbeatMs;
    std::optional<unsigned> m_positionMs;
    bool m_fromRoute = false;
    bool m_followTime = false;
    bool m_loop = false;
    bool m_autoReconnect = false;
    route::Route m_route;
    std::unique_ptr<route::Playback> m_playback;
    std::size_t m_pointsPlayed = 0;
    bool m_routeDone = false;
    session::Backoff m_backoff;
    // Logins answered before this dialog's last login, while its answer is awaited.
    std::optional<std::uint64_t> m_loginAnswersBefore;
    unsigned m_reconnects = 0;
    unsigned long long m_framesSent = 0;
    std::optional<Clock::time_point> m_nextHeartbeat;
    std::optional<Clock::time_point> m_nextPosition;
    std::optional<Clock::time_point> m_nextReconnect;
};
