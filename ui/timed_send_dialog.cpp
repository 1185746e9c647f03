// 定时发送: its checks before a run, the timers that drive it, and reconnecting.
#include "ui/timed_send_dialog.h"

#include <algorithm>
#include <array>

#include "net/server_connection.h"
#include "platform/dialog/file_dialog.h"
#include "platform/runtime/utf8_text.h"
#include "protocol/key_text.h"
#include "protocol/terminal_messages.h"
#include "res/dialog_templates.h"
#include "res/resource.h"

using namespace platform;
using timedsend::RunState;

namespace {

// Sends heartbeats and positions on timers, from the dialog's settings, until the run is stopped
// or its route ends. OnBnClickedStart fetches the boxes, Prepare turns them into the run's own
// fields, and Resume starts the sending; OnTimer then sends, notices a drop or tries to reconnect.
// Frames go out through m_site, the main window, after a check here that they would not be refused
// there. m_running says whether a run exists and m_state what it is doing, while the m_next times
// serve the status line's countdown. StopRun is the one way a run ends, and a send can call it, so
// callers test m_running afterwards.
enum TimerId : UINT_PTR
{
    kHeartbeatTimer = 1,
    kPositionTimer,
    kReconnectTimer,
    kWatchTimer, // notices a dropped connection and keeps the status line's countdown fresh
};
// A drop is noticed within about a fifth of a second, even when the next send is minutes away.
constexpr UINT kWatchMilliseconds = 200;
// Between the main window's frame and this dialog's.
constexpr int kGapToOwner = 8;

constexpr std::u16string_view kBadHeartbeatInterval
    = u"心跳间隔应为 0.1 到 86400 之间的秒数（可带小数），留空则不发送心跳";
constexpr std::u16string_view kBadPositionInterval
    = u"定位间隔应为 0.1 到 86400 之间的秒数（可带小数），留空则不发送定位";
constexpr std::u16string_view kNothingToSend = u"请至少填写心跳间隔或定位间隔";
constexpr std::u16string_view kRouteNeedsInterval = u"按路线文件发送定位需要填写定位间隔";
constexpr std::u16string_view kChooseRouteFile = u"请选择路线文件";

constexpr FileFilter kRouteFilters[] = {
    {u"路线文件", u"*.csv;*.gpx;*.nmea;*.nmea0183;*.txt;*.log"},
    {u"所有文件", u"*.*"},
};

// Negative once the time has passed.
double SecondsUntil(std::chrono::steady_clock::time_point at)
{
    return std::chrono::duration<double>(at - std::chrono::steady_clock::now()).count();
}

// Converts to a timer period of at least 1 ms: 2.5 s gives 2500, and 0.0004 s gives 1. The upper
// bound also keeps the cast within UINT for a long gap in a route file.
UINT Milliseconds(double seconds)
{
    return static_cast<UINT>(std::clamp(
        seconds * 1000.0, 1.0, static_cast<double>(timedsend::kMostIntervalMilliseconds)));
}

} // namespace

// The policy is enabled unconditionally; whether a run reconnects is decided by m_autoReconnect.
CTimedSendDlg::CTimedSendDlg(TimedSendSite &site, CWnd &owner)
    : CDialogEx(res::kTimedSendDialogTemplate, &owner), m_site(site), m_owner(owner),
      m_backoff(session::ReconnectPolicy {.enabled = true},
          static_cast<std::uint64_t>(Clock::now().time_since_epoch().count()))
{ }

CTimedSendDlg::~CTimedSendDlg() = default;

const MessageMapEntry CTimedSendDlg::messageMap[] = {
    OnBnClicked(IDC_TIMED_START, &CTimedSendDlg::OnBnClickedStart),
    OnBnClicked(IDC_TIMED_STOP, &CTimedSendDlg::OnBnClickedStop),
    OnBnClicked(IDC_ROUTE_BROWSE, &CTimedSendDlg::OnBnClickedBrowse),
    OnBnClicked(IDC_SOURCE_LONLAT, &CTimedSendDlg::OnBnClickedSource),
    OnBnClicked(IDC_SOURCE_ROUTE, &CTimedSendDlg::OnBnClickedSource),
    OnWmTimer(&CTimedSendDlg::OnTimer),
};

std::span<const MessageMapEntry> CTimedSendDlg::GetMessageMap() const
{
    return messageMap;
}

void CTimedSendDlg::DoDataExchange(CDataExchange *pDX)
{
    CDialogEx::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_HEARTBEAT_INTERVAL, m_settings.heartbeatInterval);
    DDX_Text(pDX, IDC_POSITION_INTERVAL, m_settings.positionInterval);
    // The radio pair is stored as an index: 0 for the coordinates box, 1 for the route file.
    // Prepare and OnBnClickedBrowse rely on that 1.
    DDX_Radio(pDX, IDC_SOURCE_LONLAT, m_settings.source);
    DDX_Control(pDX, IDC_SOURCE_ROUTE, m_btnSourceRoute);
    DDX_Text(pDX, IDC_ROUTE_FILE, m_settings.routeFile);
    DDX_Check(pDX, IDC_ROUTE_LOOP, m_settings.loop);
    DDX_Check(pDX, IDC_ROUTE_FOLLOW_TIME, m_settings.followTime);
    DDX_Check(pDX, IDC_AUTO_RECONNECT, m_settings.autoReconnect);
}

BOOL CTimedSendDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    CRect owner;
    m_owner.GetWindowRect(&owner);
    // Opens level with the owner's top edge and to its right: an owner ending at x = 900 puts this
    // dialog at 908.
    SetWindowPos(nullptr, owner.right + kGapToOwner, owner.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EnableControls();
    ShowStatus();
    return TRUE;
}

// Enter starts a run instead of closing the dialog.
void CTimedSendDlg::OnOK()
{
    OnBnClickedStart();
}

void CTimedSendDlg::OnCancel()
{
    Close();
}

// The run is stopped first, while the controls StopRun updates still exist. The object outlives
// its window: m_closed tells the owner that it may be replaced, and its settings are copied into
// the next one.
void CTimedSendDlg::Close()
{
    if (m_running)
        StopRun(u"窗口已关闭");
    UpdateData(TRUE); // kept for the next time it is opened
    m_closed = true;
    EndDialog(IDCANCEL);
}

void CTimedSendDlg::OnBnClickedSource()
{
    EnableControls();
}

void CTimedSendDlg::OnBnClickedBrowse()
{
    CFileDialog dlg(TRUE, kRouteFilters, this);
    if (dlg.DoModal() != IDOK)
        return;
    // UpdateData(FALSE) below rewrites all the boxes, so edits not yet fetched would be lost
    // without this.
    UpdateData(TRUE);
    m_settings.routeFile = dlg.GetPathName();
    m_settings.source = 1;
    UpdateData(FALSE);
    EnableControls();
}

// Checks the fetched settings and copies them into the fields the run uses, stopping at the first
// problem with a message. Call it after UpdateData(TRUE) and with no run going, since it replaces
// m_route.
bool CTimedSendDlg::Prepare()
{
    const timedsend::IntervalReading heartbeat
        = timedsend::ReadInterval(m_settings.heartbeatInterval);
    if (heartbeat.refused) {
        MessageBox(kBadHeartbeatInterval);
        return false;
    }
    const timedsend::IntervalReading position
        = timedsend::ReadInterval(m_settings.positionInterval);
    if (position.refused) {
        MessageBox(kBadPositionInterval);
        return false;
    }
    // An interval left empty is not refused; it reads as no value and turns that kind of frame
    // off. Only both empty is an error.
    if (!heartbeat.milliseconds && !position.milliseconds) {
        MessageBox(kNothingToSend);
        return false;
    }
    m_heartbeatMs = heartbeat.milliseconds;
    m_positionMs = position.milliseconds;
    m_fromRoute = m_settings.source == 1;
    // Following recorded times and looping mean something for a route only, so a box left ticked
    // has no effect with the coordinates box as source.
    m_followTime = m_fromRoute && m_settings.followTime == BST_CHECKED;
    m_autoReconnect = m_settings.autoReconnect == BST_CHECKED;
    m_loop = m_fromRoute && m_settings.loop == BST_CHECKED;

    m_route = {};
    if (m_fromRoute) {
        // Needed even when recorded times are followed: the interval fills in wherever a step
        // gives no time to the next point.
        if (!m_positionMs) {
            MessageBox(kRouteNeedsInterval);
            return false;
        }
        if (m_settings.routeFile.empty()) {
            MessageBox(kChooseRouteFile);
            return false;
        }
        route::RouteResult read = route::ReadRouteFile(Utf16ToUtf8(m_settings.routeFile));
        if (!read.error.empty()) {
            MessageBox(u"路线文件有误：" + Utf8ToUtf16(read.error));
            return false;
        }
        m_route = std::move(read.route);
    } else if (m_positionMs) {
        // Built only to learn whether the text is accepted. Route points get the same check one by
        // one as they are sent.
        const protocol::TerminalMessage check = protocol::MakePosition(m_site.BoxText(IDC_LONLAT));
        if (!check.refusal.empty()) {
            MessageBox(check.refusal);
            return false;
        }
    }

    // Found out now, before connecting, rather than at the first send.
    const protocol::KeyTextResult key = protocol::DeriveKeyText(m_site.BoxText(IDC_PSK));
    if (!key.refusal.empty()) {
        MessageBox(key.refusal);
        return false;
    }
    // Whoever connects logs in: this dialog does whenever it connects.
    if (m_autoReconnect || !m_site.IsConnected()) {
        const protocol::TerminalMessage login = protocol::MakeLogin(m_site.BoxText(IDC_IMEI));
        if (!login.refusal.empty()) {
            MessageBox(login.refusal);
            return false;
        }
    }
    return true;
}

void CTimedSendDlg::OnBnClickedStart()
{
    // Enter reaches this through OnOK even while the Start button is disabled.
    if (m_running)
        return;
    UpdateData(TRUE);
    if (!Prepare())
        return;

    // Read before connecting, because it decides about the login: a connection that was already
    // there is used as it is, and only one made here gets a login.
    const bool wasConnected = m_site.IsConnected();
    std::u16string_view refusal;
    if (!wasConnected) {
        refusal = m_site.ConnectQuietly();
        // Without a host and port there is nothing to try again.
        if (!refusal.empty() && (!m_autoReconnect || refusal == net::kEnterHostPortText)) {
            MessageBox(refusal);
            return;
        }
    }

    // Set before anything below can call StopRun, and before EnableControls, which reads it.
    m_running = true;
    m_state = RunState::Running;
    m_stopReason.clear();
    m_framesSent = 0;
    m_reconnects = 0;
    m_pointsPlayed = 0;
    m_routeDone = false;
    m_backoff.Reset();
    m_playback.reset();
    if (m_fromRoute) {
        m_playback = std::make_unique<route::Playback>(
            m_route, route::PlaybackOptions {.followTime = m_followTime, .loop = m_loop});
    }
    EnableControls();
    SetTimer(kWatchTimer, kWatchMilliseconds);
    // A refused first connect is treated like a drop and goes on to the reconnect wait. After a
    // login here no count of answers is noted, as TryReconnect does, because the backoff has only
    // just been reset.
    if (!refusal.empty())
        OnConnectionLost();
    else if (wasConnected || LogInNow())
        Resume();
    if (m_running)
        ShowStatus();
}

void CTimedSendDlg::OnBnClickedStop()
{
    if (m_running)
        StopRun({});
}

// Starts sending on a connection that is ready, at the start or after a reconnect. The first
// heartbeat waits a full interval, while a position goes out at once. A route carries on from its
// next point, since m_playback is kept across a drop, and a finished one is not started again.
void CTimedSendDlg::Resume()
{
    m_state = RunState::Running;
    if (m_heartbeatMs) {
        SetTimer(kHeartbeatTimer, *m_heartbeatMs);
        m_nextHeartbeat = Clock::now() + std::chrono::milliseconds(*m_heartbeatMs);
    }
    if (m_positionMs && !m_routeDone)
        SendPositionNow();
}

void CTimedSendDlg::OnTimer(UINT_PTR nIDEvent)
{
    // A box shown from a send runs a loop of its own, in which timers go on.
    if (m_inTimer || !m_running)
        return;
    m_inTimer = true;
    // Done before the drop check, so that an answered login resets the backoff before a new wait
    // is taken from it.
    NoteLoginAnswer();
    const bool connected = m_state == RunState::Running && m_site.IsConnected();
    switch (nIDEvent) {
    // Whichever of these ticks comes first finds the drop. During the reconnect wait the watch
    // tick only refreshes the status.
    case kHeartbeatTimer:
    case kPositionTimer:
    case kWatchTimer:
        if (m_state == RunState::Running && !connected)
            OnConnectionLost();
        else if (connected && nIDEvent == kHeartbeatTimer)
            SendHeartbeatNow();
        else if (connected && nIDEvent == kPositionTimer)
            SendPositionNow();
        break;
    case kReconnectTimer:
        TryReconnect();
        break;
    default:
        break;
    }
    m_inTimer = false;
    // If the tick ended the run, StopRun has already written the final status.
    if (m_running)
        ShowStatus();
}

// Reads the key box anew before a send, as it can be edited during a run. A bad key ends the run
// with one message here; otherwise the main window would show its own at each tick.
bool CTimedSendDlg::KeyIsUsable()
{
    const protocol::KeyTextResult key = protocol::DeriveKeyText(m_site.BoxText(IDC_PSK));
    if (key.refusal.empty())
        return true;
    StopRun(u"密钥有误", key.refusal);
    return false;
}

// Both checks come before the send, so a refusal stops the run and the frame is not counted.
bool CTimedSendDlg::LogInNow()
{
    const protocol::TerminalMessage login = protocol::MakeLogin(m_site.BoxText(IDC_IMEI));
    if (!login.refusal.empty()) {
        StopRun(u"无法登录", login.refusal);
        return false;
    }
    if (!KeyIsUsable())
        return false;
    m_site.SendLogin();
    ++m_framesSent;
    return true;
}

bool CTimedSendDlg::SendHeartbeatNow()
{
    if (!KeyIsUsable())
        return false;
    m_site.SendHeartbeat();
    ++m_framesSent;
    // Only for the countdown: the timer repeats by itself. The interval has a value here, because
    // the heartbeat timer is set only when it does.
    m_nextHeartbeat = Clock::now() + std::chrono::milliseconds(*m_heartbeatMs);
    return true;
}

bool CTimedSendDlg::SendPositionNow()
{
    // point refers to text written into this buffer, so it has to last until SendPosition returns.
    std::array<char16_t, 64> buffer {};
    std::u16string_view point; // empty: the 经纬度 box as it is
    double delay = *m_positionMs / 1000.0;
    if (m_fromRoute) {
        const std::optional<route::PlaybackStep> step = m_playback->Next();
        if (!step) // not reached: the last point ends the playback as it is sent
            return true;
        // Counted before the check below, so that if a point is refused the status names that
        // point.
        ++m_pointsPlayed;
        point = protocol::LonLatText(step->point.longitude, step->point.latitude, buffer);
        // With an interval of 10 s, a step of 2.5 s waits 2.5 s, while a step of 0 keeps the 10 s.
        if (m_followTime && step->secondsUntilNext > 0)
            delay = step->secondsUntilNext;
    }
    const protocol::TerminalMessage check
        = protocol::MakePosition(m_fromRoute ? std::u16string(point) : m_site.BoxText(IDC_LONLAT));
    if (!check.refusal.empty()) {
        StopRun(u"位置有误", check.refusal);
        return false;
    }
    if (!KeyIsUsable())
        return false;
    m_site.SendPosition(point);
    ++m_framesSent;
    // For a route of three points this holds right after the third send. With heartbeats on, the
    // run continues with those alone; without them nothing is left to send and it stops.
    if (m_fromRoute && !m_loop && m_pointsPlayed == m_route.points.size()) {
        // The last point: said at once, not an interval later.
        KillTimer(kPositionTimer);
        m_nextPosition.reset();
        m_routeDone = true;
        if (!m_heartbeatMs)
            StopRun(u"路线已播完");
        return true;
    }
    // Set anew after each position, since the gap can differ from point to point; the same id
    // replaces the running timer.
    SetTimer(kPositionTimer, Milliseconds(delay));
    m_nextPosition = Clock::now()
        + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(delay));
    return true;
}

void CTimedSendDlg::OnConnectionLost()
{
    // A reply that came just before the end still counts.
    NoteLoginAnswer();
    // The count belonged to the connection that ended and must not be compared during the next
    // one. The watch timer stays on for the countdown to the reconnect.
    m_loginAnswersBefore.reset();
    KillTimer(kHeartbeatTimer);
    KillTimer(kPositionTimer);
    m_nextHeartbeat.reset();
    m_nextPosition.reset();
    if (!m_autoReconnect) {
        StopRun(u"连接已断开");
        return;
    }
    m_state = RunState::WaitingToReconnect;
    ScheduleReconnect();
}

void CTimedSendDlg::NoteLoginAnswer()
{
    // The backoff starts over when a login is answered, not when a connect succeeds, so a server
    // that accepts and then drops does not bring back the first wait. With 4 noted before the
    // login, a count of 5 resets it, and clearing the note makes that happen once per login.
    if (m_loginAnswersBefore && m_site.LoginsAnswered() > *m_loginAnswersBefore) {
        m_backoff.Reset();
        m_loginAnswersBefore.reset();
    }
}

void CTimedSendDlg::ScheduleReconnect()
{
    // Next moves the backoff on, so call this once for each failed try or drop.
    const session::Duration wait = m_backoff.Next();
    const double seconds = std::chrono::duration<double>(wait).count();
    SetTimer(kReconnectTimer, Milliseconds(seconds));
    m_nextReconnect = Clock::now() + wait;
}

void CTimedSendDlg::TryReconnect()
{
    // A Windows timer repeats until killed, and this one is meant to fire once per wait.
    KillTimer(kReconnectTimer);
    m_nextReconnect.reset();
    const std::u16string_view refusal = m_site.ConnectQuietly();
    if (refusal.empty()) {
        // The count is noted before LogInNow sends, so the answer to this login is what raises it.
        ++m_reconnects;
        // The server hears the login before any other frame of the new connection.
        m_loginAnswersBefore = m_site.LoginsAnswered();
        if (LogInNow())
            Resume();
        return;
    }
    // The host or port was emptied during the run, so waiting would not help. Other refusals are
    // not shown, and the next wait begins.
    if (refusal == net::kEnterHostPortText) {
        StopRun(u"连接失败", refusal);
        return;
    }
    ScheduleReconnect();
}

// Ends the run from any state. An empty reason is the operator's own stop, and an empty refusal
// shows no box. m_route and m_pointsPlayed are kept, because the status still shows how far the
// route got.
void CTimedSendDlg::StopRun(std::u16string_view reason, std::u16string_view refusal)
{
    for (const UINT_PTR id : {kHeartbeatTimer, kPositionTimer, kReconnectTimer, kWatchTimer})
        KillTimer(id);
    m_running = false;
    m_loginAnswersBefore.reset();
    m_state = RunState::Stopped;
    m_stopReason = reason;
    m_nextHeartbeat.reset();
    m_nextPosition.reset();
    m_nextReconnect.reset();
    m_playback.reset();
    EnableControls();
    ShowStatus();
    // Last, because the box runs a message loop: by now the timers are off and the controls are
    // ready for a new start.
    if (!refusal.empty())
        MessageBox(refusal);
}

void CTimedSendDlg::EnableControls()
{
    const BOOL idle = m_running ? FALSE : TRUE;
    for (const int id : {IDC_HEARTBEAT_INTERVAL, IDC_POSITION_INTERVAL, IDC_SOURCE_LONLAT,
             IDC_SOURCE_ROUTE, IDC_AUTO_RECONNECT, IDC_TIMED_START})
        GetDlgItem(id)->EnableWindow(idle);
    GetDlgItem(IDC_TIMED_STOP)->EnableWindow(m_running ? TRUE : FALSE);
    // Asks the radio button itself, because a click on it comes here without UpdateData and
    // m_settings.source may be behind.
    const BOOL route = idle && m_btnSourceRoute.GetCheck() == BST_CHECKED ? TRUE : FALSE;
    for (const int id : {IDC_ROUTE_FILE, IDC_ROUTE_BROWSE, IDC_ROUTE_LOOP, IDC_ROUTE_FOLLOW_TIME})
        GetDlgItem(id)->EnableWindow(route);
}

void CTimedSendDlg::ShowStatus()
{
    timedsend::RunStatus status;
    status.state = m_state;
    status.stopReason = m_stopReason;
    status.framesSent = m_framesSent;
    std::optional<Clock::time_point> next;
    if (m_state == RunState::Running) {
        // The countdown goes to whichever send is sooner: a heartbeat in 12 s and a position in 3
        // s show 3. With neither planned, secondsToNext is left unset.
        next = m_nextHeartbeat;
        if (m_nextPosition && (!next || *m_nextPosition < *next))
            next = m_nextPosition;
    } else if (m_state == RunState::WaitingToReconnect) {
        next = m_nextReconnect;
    }
    if (next)
        status.secondsToNext = SecondsUntil(*next);
    if (m_fromRoute && m_state != RunState::NotStarted) {
        status.routePoints = m_route.points.size();
        // Turns the running count into a place on the route, from 1: in a loop of 5 points, 5
        // played gives 5 and 7 played gives 2. Before the first point routePoint is left as it
        // was.
        if (m_pointsPlayed > 0)
            status.routePoint = (m_pointsPlayed - 1) % status.routePoints + 1;
    }
    status.reconnects = m_reconnects;
    GetDlgItem(IDC_TIMED_STATUS)->SetWindowText(timedsend::StatusText(status));
}
