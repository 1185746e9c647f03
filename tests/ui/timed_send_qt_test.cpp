// 定时发送 driven as the operator drives it, against a real server on 127.0.0.1: heartbeats on
// their interval with the button's bytes, positions along a route, reconnecting and logging in
// again, refusals that start nothing, and closing either window mid-run. On Qt alone for now: it
// reaches the system menu's actions, the radio buttons' state and the Open box through Qt's own
// objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QFileDialog>
#include <QRadioButton>

#include "platform/dialog/qt/qt_widget.h"
#include "protocol/frame.h"
#include "protocol/frame_decode.h"
#include "protocol/frame_reader.h"
#include "protocol/hex_text.h"
#include "protocol/key_text.h"
#include "protocol/terminal_messages.h"
#include "res/resource.h"
#include "tests/platform/dialog/qt_controls.h"
#include "tests/support/loopback_server.h"
#include "tests/support/temporary_folder.h"
#include "tests/ui/main_dialog_driver.h"
#include "ui/inspector/inspector.h"
#include "ui/inspector/traffic_table_model.h"
#include "ui/main_dialog.h"
#include "ui/timed_send_dialog.h"

using namespace dialogtest;
using namespace uitest;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t kLoginSize = 44;
constexpr std::size_t kHeartbeatSize = 28;

// The main window with its companion and inspector in reach of the test.
class TimedWindow : public CBrelvaneDlg
{
public:
    CTimedSendDlg *TimedSend() { return m_timedSend.get(); }
    inspector::Inspector &Inspector() { return *m_inspector; }
};

struct Frame
{
    std::vector<std::uint8_t> bytes;
    protocol::DecodedFrame decoded;
};

std::vector<Frame> FramesOf(const std::vector<std::uint8_t> &stream)
{
    protocol::FrameReader reader;
    std::vector<protocol::StreamItem> items;
    reader.Feed(stream.data(), stream.size(), items);
    std::vector<Frame> frames;
    for (const protocol::StreamItem &item : items) {
        if (item.kind != protocol::StreamItem::Kind::Frame)
            continue;
        const auto decoded = protocol::DecodeFrame(item.bytes.data(), item.bytes.size(), nullptr);
        if (decoded)
            frames.push_back({item.bytes, *decoded});
    }
    return frames;
}

std::size_t CountOf(const std::vector<Frame> &frames, std::uint16_t type)
{
    std::size_t n = 0;
    for (const Frame &frame : frames)
        n += frame.decoded.header.msgType == type ? 1 : 0;
    return n;
}

// Reads what has arrived at peer so far, without waiting for more.
std::vector<Frame> Arrived(testsupport::LoopbackPeer &peer)
{
    peer.WaitForBytes(peer.Received().size() + 1, 1ms);
    return FramesOf(peer.Received());
}

// Lets the window run for a while, with nothing to wait for.
void RunEventsFor(std::chrono::milliseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(2ms);
    }
}

// Waits for bytes at the server while the window goes on running its timers.
bool WaitForBytes(testsupport::LoopbackPeer &peer, std::size_t count)
{
    return WaitUntil([&] { return peer.WaitForBytes(count, 1ms); });
}

// The next connection the server accepts while the window goes on running, or null when none came
// within timeout.
std::unique_ptr<testsupport::LoopbackPeer> AcceptWhileRunning(
    testsupport::LoopbackServer &server, std::chrono::milliseconds timeout = kWaitTimeout)
{
    std::unique_ptr<testsupport::LoopbackPeer> peer;
    WaitUntil(
        [&] {
            peer = server.Accept(1ms);
            return peer != nullptr;
        },
        timeout);
    return peer;
}

std::u16string Ascii(std::string_view text)
{
    return {text.begin(), text.end()};
}

bool Contains(const std::u16string &text, std::u16string_view part)
{
    return text.find(part) != std::u16string::npos;
}

class TimedSend : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dlg.Create());
        Type(m_dlg, IDC_IMEI, u"860000000000001");
        Type(m_dlg, IDC_PSK, u"secret");
    }

    // Stops the companion, then ends the connection and waits for the worker, which calls the
    // window's virtual functions, before the test's window is destroyed.
    void TearDown() override
    {
        if (CTimedSendDlg *timed = m_dlg.TimedSend())
            timed->Close();
        if (m_peer && !Enabled(m_dlg, IDC_CONNECT)) {
            m_peer->Reset();
            EXPECT_TRUE(WaitUntil([&] { return Enabled(m_dlg, IDC_CONNECT); }));
        }
    }

    // The system menu's 定时发送 entry.
    CTimedSendDlg &Open()
    {
        ChooseSystemMenuEntry(m_dlg, IDM_TIMED_SEND);
        EXPECT_NE(m_dlg.TimedSend(), nullptr);
        return *m_dlg.TimedSend();
    }

    void ConnectAndLogIn()
    {
        m_peer = Connect(m_dlg, m_server);
        ASSERT_NE(m_peer, nullptr);
        Click(m_dlg, IDC_LOGIN);
        ASSERT_TRUE(m_peer->WaitForBytes(kLoginSize));
        m_login = m_peer->Received();
    }

    std::u16string Status() { return Text(*m_dlg.TimedSend(), IDC_TIMED_STATUS); }

    MessageBoxRecorder m_boxes;
    testsupport::LoopbackServer m_server;
    TimedWindow m_dlg;
    std::unique_ptr<testsupport::LoopbackPeer> m_peer;
    std::vector<std::uint8_t> m_login;
};

TEST_F(TimedSend, OpensFromTheMenuBetweenTheInspectorAndAboutBesideTheMainWindow)
{
    const std::vector<std::u16string> texts = SystemMenuTexts(m_dlg);
    const auto at = std::find(texts.begin(), texts.end(), u"定时发送(&T)...");
    ASSERT_NE(at, texts.end());
    EXPECT_LT(std::find(texts.begin(), texts.end(), u"协议解析(&P)..."), at);
    EXPECT_LT(at, std::find(texts.begin(), texts.end(), u"关于 Brelvane(&A)..."));

    CTimedSendDlg &timed = Open();
    QWidget *window = platform::QtWidget(timed);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(Utf8(WindowTitle(timed.GetSafeHwnd())), Utf8(u"定时发送"));
    platform::CRect main;
    platform::CRect beside;
    m_dlg.GetWindowRect(&main);
    timed.GetWindowRect(&beside);
    EXPECT_GE(beside.left, main.right);
    EXPECT_EQ(beside.top, main.top);
    // Before a run: the 经纬度 box is the source, the route's controls wait for the other choice.
    EXPECT_TRUE(qobject_cast<QRadioButton *>(Control(timed, IDC_SOURCE_LONLAT))->isChecked());
    EXPECT_FALSE(Enabled(timed, IDC_ROUTE_FILE));
    EXPECT_FALSE(Enabled(timed, IDC_TIMED_STOP));
    Click(timed, IDC_SOURCE_ROUTE);
    EXPECT_TRUE(Enabled(timed, IDC_ROUTE_FILE));
    EXPECT_TRUE(Enabled(timed, IDC_ROUTE_LOOP));
    EXPECT_EQ(Utf8(Status()), Utf8(u"未开始 · 已发送 0 帧\r\n重连 0 次"));

    // Closed and opened again, it keeps what was typed.
    Type(timed, IDC_HEARTBEAT_INTERVAL, u"2.5");
    timed.SendSysCommand(platform::SC_CLOSE);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(timed.IsClosed());
    CTimedSendDlg &again = Open();
    EXPECT_TRUE(platform::QtWidget(again)->isVisible());
    EXPECT_EQ(Utf8(Text(again, IDC_HEARTBEAT_INTERVAL)), "2.5");
    EXPECT_TRUE(qobject_cast<QRadioButton *>(Control(again, IDC_SOURCE_ROUTE))->isChecked());
    EXPECT_TRUE(m_boxes.Shown().empty());
}

// Heartbeats come one per interval (a timer never fires early), each the button's own bytes; the
// frame box shows them, the inspector lists them, and the main window's buttons go on working.
TEST_F(TimedSend, HeartbeatsArriveAboutOnePerIntervalWithTheButtonsBytes)
{
    ConnectAndLogIn();
    Click(m_dlg, IDC_HEARTBEAT);
    ASSERT_TRUE(m_peer->WaitForBytes(kLoginSize + kHeartbeatSize));
    const std::vector<std::uint8_t> button(
        m_peer->Received().begin() + kLoginSize, m_peer->Received().end());

    CTimedSendDlg &timed = Open();
    Type(timed, IDC_HEARTBEAT_INTERVAL, u"0.2");
    const auto started = std::chrono::steady_clock::now();
    Click(timed, IDC_TIMED_START);
    EXPECT_TRUE(timed.IsRunning());
    EXPECT_FALSE(Enabled(timed, IDC_TIMED_START));
    EXPECT_FALSE(Enabled(timed, IDC_HEARTBEAT_INTERVAL));
    EXPECT_TRUE(Enabled(timed, IDC_TIMED_STOP));

    Type(m_dlg, IDC_LONLAT, u"116.4,39.9");
    Click(m_dlg, IDC_LOCATE);
    ASSERT_TRUE(
        WaitUntil([&] { return CountOf(Arrived(*m_peer), protocol::MSG_HEARTBEAT) >= 1 + 4; }));
    const double elapsed
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::vector<Frame> frames = Arrived(*m_peer);
    const std::size_t timedBeats = CountOf(frames, protocol::MSG_HEARTBEAT) - 1;
    EXPECT_LE(static_cast<double>(timedBeats), elapsed / 0.2 + 1) << elapsed;
    EXPECT_EQ(CountOf(frames, protocol::MSG_POSITION), 1u);
    for (std::size_t i = 1; i < frames.size(); ++i) {
        if (frames[i].decoded.header.msgType == protocol::MSG_HEARTBEAT) {
            EXPECT_EQ(frames[i].bytes, button) << i;
        }
    }
    EXPECT_EQ(Utf8(Text(m_dlg, IDC_FRAME)), Utf8(protocol::HexDump(button)));

    Click(timed, IDC_TIMED_STOP);
    EXPECT_FALSE(timed.IsRunning());
    EXPECT_TRUE(Enabled(timed, IDC_TIMED_START));
    const std::vector<Frame> atStop = Arrived(*m_peer);
    const std::size_t sentByDialog = CountOf(atStop, protocol::MSG_HEARTBEAT) - 1;
    EXPECT_TRUE(Contains(
        Status(),
        u"已停止 · 已发送 " +
            [&] {
                const std::string n = std::to_string(sentByDialog);
                return std::u16string(n.begin(), n.end());
            }()
            + u" 帧"))
        << Utf8(Status());
    RunEventsFor(500ms);
    EXPECT_EQ(Arrived(*m_peer).size(), atStop.size());

    // Login, the button's heartbeat and position, and every timed heartbeat: one row each.
    m_dlg.Inspector().TakeReports();
    EXPECT_EQ(m_dlg.Inspector().Model().rowCount(), static_cast<int>(atStop.size()));
    EXPECT_TRUE(m_boxes.Shown().empty()) << m_boxes.Texts().front();
}

struct RouteCase
{
    const char *name;
    std::string file;
    const char *fileName;
    bool loop;
    bool followTime;
    const char *positionInterval;
    std::vector<int> expectedOrder; // indexes into the points below
};

const double kPoints[][2]
    = {{116.401261, 39.907686}, {116.402719, 39.907734}, {116.404569, 39.907753}};

class TimedSendRoutes : public TimedSend, public ::testing::WithParamInterface<RouteCase>
{ };

const std::string kGpx = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1"><trk><trkseg>
<trkpt lat="39.907686" lon="116.401261"><time>2024-05-18T06:30:00Z</time></trkpt>
<trkpt lat="39.907734" lon="116.402719"><time>2024-05-18T06:30:15Z</time></trkpt>
<trkpt lat="39.907753" lon="116.404569"><time>2024-05-18T06:30:30Z</time></trkpt>
</trkseg></trk></gpx>
)";

// Positions follow the route in order, each point's coordinates exactly; without a loop the run
// ends after the last point (no heartbeats keep it going), with one it starts over. Following the
// file's times, a CSV's 0.3 s steps pace it rather than the 30 s interval.
TEST_P(TimedSendRoutes, PositionsFollowTheRouteInOrder)
{
    const RouteCase &c = GetParam();
    testsupport::TemporaryFolder folder;
    const std::string path = folder.Write(c.fileName, c.file);
    ConnectAndLogIn();

    CTimedSendDlg &timed = Open();
    Type(timed, IDC_POSITION_INTERVAL, Ascii(c.positionInterval));
    Click(timed, IDC_SOURCE_ROUTE);
    Type(timed, IDC_ROUTE_FILE, Ascii(path));
    if (c.loop)
        Click(timed, IDC_ROUTE_LOOP);
    if (c.followTime)
        Click(timed, IDC_ROUTE_FOLLOW_TIME);
    Click(timed, IDC_TIMED_START);
    ASSERT_TRUE(timed.IsRunning());

    const std::size_t wanted = c.expectedOrder.size();
    ASSERT_TRUE(
        WaitUntil([&] { return CountOf(Arrived(*m_peer), protocol::MSG_POSITION) >= wanted; }));
    if (c.loop) {
        Click(timed, IDC_TIMED_STOP);
    } else {
        ASSERT_TRUE(WaitUntil([&] { return !timed.IsRunning(); }));
        EXPECT_TRUE(Contains(Status(), u"路线已播完")) << Utf8(Status());
        EXPECT_TRUE(Contains(Status(), u"路线第 3/3 点")) << Utf8(Status());
    }
    std::vector<Frame> positions;
    for (const Frame &frame : Arrived(*m_peer)) {
        if (frame.decoded.header.msgType == protocol::MSG_POSITION)
            positions.push_back(frame);
    }
    if (!c.loop) {
        EXPECT_EQ(positions.size(), wanted);
    }
    ASSERT_GE(positions.size(), wanted);
    for (std::size_t i = 0; i < wanted; ++i) {
        SCOPED_TRACE(i);
        const double *point = kPoints[c.expectedOrder[i]];
        ASSERT_TRUE(positions[i].decoded.position.has_value());
        EXPECT_EQ(static_cast<std::uint32_t>(positions[i].decoded.position->longitudeE6),
            protocol::ScaleCoordinate(point[0]));
        EXPECT_EQ(static_cast<std::uint32_t>(positions[i].decoded.position->latitudeE6),
            protocol::ScaleCoordinate(point[1]));
    }
    // The point went through the 经纬度 box and the 定位 button's handler.
    EXPECT_TRUE(Contains(Text(m_dlg, IDC_LONLAT), u"116.40")) << Utf8(Text(m_dlg, IDC_LONLAT));
    EXPECT_EQ(Utf8(Text(m_dlg, IDC_FRAME)), Utf8(protocol::HexDump(positions.back().bytes)));
    EXPECT_TRUE(m_boxes.Shown().empty()) << m_boxes.Texts().front();
}

INSTANTIATE_TEST_SUITE_P(Routes, TimedSendRoutes,
    ::testing::Values(RouteCase {"GpxOnce", kGpx, "route.gpx", false, false, "0.2", {0, 1, 2}},
        RouteCase {"GpxLooped", kGpx, "route.gpx", true, false, "0.2", {0, 1, 2, 0, 1, 2, 0}},
        RouteCase {"CsvFollowingItsTimes",
            "116.401261,39.907686,0\n116.402719,39.907734,0.3\n116.404569,39.907753,0.6\n",
            "route.csv", false, true, "30", {0, 1, 2}}),
    [](const ::testing::TestParamInfo<RouteCase> &info) { return std::string(info.param.name); });

// The server drops the connection; the window connects again after the backoff's wait and logs in
// before anything else, then the heartbeats go on.
TEST_F(TimedSend, ADroppedConnectionIsMadeAgainAndLoggedInFirst)
{
    ConnectAndLogIn();
    CTimedSendDlg &timed = Open();
    Type(timed, IDC_HEARTBEAT_INTERVAL, u"0.2");
    Click(timed, IDC_AUTO_RECONNECT);
    Click(timed, IDC_TIMED_START);
    ASSERT_TRUE(WaitForBytes(*m_peer, kLoginSize + kHeartbeatSize));

    m_peer->Reset();
    m_peer = AcceptWhileRunning(m_server);
    ASSERT_NE(m_peer, nullptr);
    ASSERT_TRUE(WaitForBytes(*m_peer, kLoginSize + 2 * kHeartbeatSize));
    const std::vector<Frame> frames = Arrived(*m_peer);
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[0].bytes, m_login);
    EXPECT_EQ(frames[1].decoded.header.msgType, protocol::MSG_HEARTBEAT);
    EXPECT_EQ(CountOf(frames, protocol::MSG_LOGIN), 1u);
    EXPECT_TRUE(timed.IsRunning());
    EXPECT_FALSE(Enabled(m_dlg, IDC_CONNECT));
    EXPECT_TRUE(WaitUntil([&] { return Contains(Status(), u"重连 1 次"); })) << Utf8(Status());
    EXPECT_TRUE(m_boxes.Shown().empty()) << m_boxes.Texts().front();
}

// A server that accepts and closes at once has not served the terminal: the wait before each new
// connection doubles (0.5 s, 1 s, 2 s, with a fifth either way) until a login is answered, and only
// then comes back to its first step.
TEST_F(TimedSend, TheReconnectWaitStartsOverOnlyOnceALoginIsAnswered)
{
    ConnectAndLogIn();
    CTimedSendDlg &timed = Open();
    Type(timed, IDC_HEARTBEAT_INTERVAL, u"0.2");
    Click(timed, IDC_AUTO_RECONNECT);
    Click(timed, IDC_TIMED_START);
    ASSERT_TRUE(timed.IsRunning());

    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> accepted;
    // Connections 2, 3 and 4 close as soon as their login is in; the 4th answers it first.
    for (int connection = 2; connection <= 5; ++connection) {
        SCOPED_TRACE(connection);
        m_peer->Close();
        m_peer = AcceptWhileRunning(m_server, 10s);
        ASSERT_NE(m_peer, nullptr);
        accepted.push_back(Clock::now());
        ASSERT_TRUE(WaitForBytes(*m_peer, kLoginSize));
        const std::vector<Frame> frames = Arrived(*m_peer);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames[0].decoded.header.msgType, protocol::MSG_LOGIN);
        if (connection == 4) {
            const protocol::DecodedFrame &login = frames[0].decoded;
            ASSERT_TRUE(m_peer->Send(
                protocol::BuildFrame(static_cast<std::uint16_t>(login.header.msgType | 0x80),
                    login.header.param, login.check.data(), login.check.size(),
                    protocol::DeriveKeyText(u"secret").keyText)));
        }
    }
    const auto seconds = [&](std::size_t from) {
        return std::chrono::duration<double>(accepted[from + 1] - accepted[from]).count();
    };
    // The third wait, unanswered, is about 2 s (at least 1.6); reset on the connection alone it
    // would be about 0.5 s.
    EXPECT_GE(seconds(1), 1.5);
    // After the answered login: about 0.5 s again, where a fourth doubling would make it 4 s.
    EXPECT_LT(seconds(2), 1.5);
    EXPECT_TRUE(timed.IsRunning());
    EXPECT_TRUE(m_boxes.Shown().empty()) << m_boxes.Texts().front();
}

// Without 自动重连 a drop ends the run: no connection is tried, the status says why.
TEST_F(TimedSend, WithoutReconnectingADroppedConnectionStopsTheRun)
{
    ConnectAndLogIn();
    CTimedSendDlg &timed = Open();
    Type(timed, IDC_HEARTBEAT_INTERVAL, u"0.2");
    Click(timed, IDC_TIMED_START);
    ASSERT_TRUE(WaitForBytes(*m_peer, kLoginSize + kHeartbeatSize));
    m_peer->Reset();
    ASSERT_TRUE(WaitUntil([&] { return !timed.IsRunning(); }));
    EXPECT_TRUE(Contains(Status(), u"已停止：连接已断开")) << Utf8(Status());
    EXPECT_TRUE(Enabled(timed, IDC_TIMED_START));
    EXPECT_EQ(AcceptWhileRunning(m_server, 600ms), nullptr);
    EXPECT_TRUE(m_boxes.Shown().empty()) << m_boxes.Texts().front();
}

// 开始 with no connection connects as 连接 does and logs in before the first position.
TEST_F(TimedSend, StartingWithoutAConnectionConnectsAndLogsInFirst)
{
    Type(m_dlg, IDC_HOST, u"127.0.0.1");
    Type(m_dlg, IDC_PORT, PortText(m_server.Port()));
    Type(m_dlg, IDC_LONLAT, u"116.4,39.9");
    CTimedSendDlg &timed = Open();
    Type(timed, IDC_POSITION_INTERVAL, u"0.2");
    Click(timed, IDC_TIMED_START);
    m_peer = AcceptWhileRunning(m_server);
    ASSERT_NE(m_peer, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return CountOf(Arrived(*m_peer), protocol::MSG_POSITION) >= 2; }));
    const std::vector<Frame> frames = Arrived(*m_peer);
    EXPECT_EQ(frames[0].decoded.header.msgType, protocol::MSG_LOGIN);
    EXPECT_EQ(CountOf(frames, protocol::MSG_LOGIN), 1u);
    EXPECT_TRUE(m_boxes.Shown().empty()) << m_boxes.Texts().front();
}

struct RefusalCase
{
    const char *name;
    const char *heartbeat;
    const char *position;
    int source; // 0: the 经纬度 box, 1: a route file
    const char *routeFile; // content; nullptr: the route box left blank
    bool connect;
    bool autoReconnect;
    const char16_t *lonLat;
    const char16_t *imei;
    const char16_t *expected; // the box's text starts so
    bool namesFileAndLine = false; // and goes on with the route file's path and ":3:"
};

class TimedSendRefusals : public TimedSend, public ::testing::WithParamInterface<RefusalCase>
{ };

// A refusal shows one box of the window's kind and starts nothing: no timer, no frame.
TEST_P(TimedSendRefusals, ShowOneBoxAndStartNothing)
{
    const RefusalCase &c = GetParam();
    testsupport::TemporaryFolder folder;
    if (c.connect) {
        ConnectAndLogIn();
    } else {
        Type(m_dlg, IDC_HOST, u"127.0.0.1");
        Type(m_dlg, IDC_PORT, PortText(testsupport::RefusingPort().Port()));
    }
    Type(m_dlg, IDC_LONLAT, c.lonLat);
    Type(m_dlg, IDC_IMEI, c.imei);
    const std::size_t before = m_peer ? m_peer->Received().size() : 0;

    CTimedSendDlg &timed = Open();
    Type(timed, IDC_HEARTBEAT_INTERVAL, Ascii(c.heartbeat));
    Type(timed, IDC_POSITION_INTERVAL, Ascii(c.position));
    std::string path;
    if (c.source == 1) {
        Click(timed, IDC_SOURCE_ROUTE);
        if (c.routeFile != nullptr) {
            path = folder.Write("route.csv", c.routeFile);
            Type(timed, IDC_ROUTE_FILE, Ascii(path));
        }
    }
    if (c.autoReconnect)
        Click(timed, IDC_AUTO_RECONNECT);
    Click(timed, IDC_TIMED_START);

    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    std::u16string expected = c.expected;
    if (c.namesFileAndLine)
        expected += std::u16string(path.begin(), path.end()) + u":3:";
    EXPECT_EQ(Utf8(m_boxes.Shown()[0].text.substr(0, expected.size())), Utf8(expected))
        << Utf8(m_boxes.Shown()[0].text);
    EXPECT_FALSE(timed.IsRunning());
    EXPECT_TRUE(Enabled(timed, IDC_TIMED_START));
    EXPECT_FALSE(Enabled(timed, IDC_TIMED_STOP));
    EXPECT_EQ(Utf8(Status()), Utf8(u"未开始 · 已发送 0 帧\r\n重连 0 次"));
    RunEventsFor(300ms);
    if (m_peer) {
        EXPECT_EQ(m_peer->Received().size(), before);
        EXPECT_FALSE(m_peer->WaitForBytes(before + 1, 1ms));
    }
    EXPECT_EQ(m_boxes.Shown().size(), 1u);
}

constexpr const char16_t *kLonLat = u"116.4,39.9";
constexpr const char16_t *kImei = u"860000000000001";

INSTANTIATE_TEST_SUITE_P(Refusals, TimedSendRefusals,
    ::testing::Values(RefusalCase {"HeartbeatNotANumber", "abc", "", 0, nullptr, true, false,
                          kLonLat, kImei, u"心跳间隔应为 0.1 到 86400 之间的秒数"},
        RefusalCase {"HeartbeatTooShort", "0.05", "", 0, nullptr, true, false, kLonLat, kImei,
            u"心跳间隔应为"},
        RefusalCase {"PositionNegative", "", "-1", 0, nullptr, true, false, kLonLat, kImei,
            u"定位间隔应为 0.1 到 86400 之间的秒数"},
        RefusalCase {"PositionTooLong", "1", "86401", 0, nullptr, true, false, kLonLat, kImei,
            u"定位间隔应为"},
        RefusalCase {"NothingToSend", "", " ", 0, nullptr, true, false, kLonLat, kImei,
            u"请至少填写心跳间隔或定位间隔"},
        RefusalCase {"EmptyLonLatBox", "", "1", 0, nullptr, true, false, u"", kImei,
            u"请输入经纬度，以逗号分隔"},
        RefusalCase {
            "NoRouteFile", "", "1", 1, nullptr, true, false, kLonLat, kImei, u"请选择路线文件"},
        RefusalCase {"RouteWithoutPositionInterval", "1", "", 1, "116.4,39.9\n", true, false,
            kLonLat, kImei, u"按路线文件发送定位需要填写定位间隔"},
        RefusalCase {"RouteFileWithABadLine", "", "1", 1, "lon,lat\n116.4,39.9\n116.5;39.8\n", true,
            false, kLonLat, kImei, u"路线文件有误：", true},
        RefusalCase {"ReconnectingWithoutAnImei", "1", "", 0, nullptr, true, true, kLonLat, u"",
            u"请输入IMEI号"},
        RefusalCase {"ConnectRefusedWithoutReconnecting", "1", "", 0, nullptr, false, false,
            kLonLat, kImei, u"连接失败"}),
    [](const ::testing::TestParamInfo<RefusalCase> &info) { return std::string(info.param.name); });

enum class Closing
{
    TimedSendCloseBox,
    TimedSendEscape,
    MainWindowCloseBox,
};

class TimedSendClosing : public TimedSend, public ::testing::WithParamInterface<Closing>
{ };

// Closing either window mid-run stops every timer: nothing more is sent, nothing is left to fire.
TEST_P(TimedSendClosing, StopsTheRun)
{
    ConnectAndLogIn();
    CTimedSendDlg &timed = Open();
    Type(timed, IDC_HEARTBEAT_INTERVAL, u"0.2");
    Type(m_dlg, IDC_LONLAT, u"116.4,39.9");
    Type(timed, IDC_POSITION_INTERVAL, u"0.3");
    Click(timed, IDC_AUTO_RECONNECT);
    Click(timed, IDC_TIMED_START);
    ASSERT_TRUE(WaitForBytes(*m_peer, kLoginSize + kHeartbeatSize));

    switch (GetParam()) {
    case Closing::TimedSendCloseBox:
        timed.SendSysCommand(platform::SC_CLOSE);
        break;
    case Closing::TimedSendEscape:
        PressKey(timed, IDC_HEARTBEAT_INTERVAL, Key::Escape);
        break;
    case Closing::MainWindowCloseBox:
        m_dlg.SendSysCommand(platform::SC_CLOSE);
        EXPECT_TRUE(Ended(m_dlg));
        break;
    }
    EXPECT_FALSE(timed.IsRunning());
    EXPECT_TRUE(timed.IsClosed());
    EXPECT_FALSE(platform::QtWidget(timed)->isVisible());
    const std::size_t received = Arrived(*m_peer).size();
    // A drop now must not bring a reconnect either.
    m_peer->Reset();
    ASSERT_TRUE(WaitUntil([&] { return Enabled(m_dlg, IDC_CONNECT); }));
    EXPECT_EQ(AcceptWhileRunning(m_server, 600ms), nullptr);
    EXPECT_EQ(FramesOf(m_peer->Received()).size(), received);
    EXPECT_TRUE(m_boxes.Shown().empty()) << m_boxes.Texts().front();
}

INSTANTIATE_TEST_SUITE_P(Windows, TimedSendClosing,
    ::testing::Values(
        Closing::TimedSendCloseBox, Closing::TimedSendEscape, Closing::MainWindowCloseBox));

// 浏览... picks the file in the system's Open box and chooses the route as the source.
TEST_F(TimedSend, BrowsePutsThePickedFileInTheRouteBox)
{
    testsupport::TemporaryFolder folder;
    const std::string path = folder.Write("drive.gpx", kGpx);
    CTimedSendDlg &timed = Open();
    Click(timed, IDC_SOURCE_ROUTE);
    WhenModalShown([&](platform::WindowHandle modal) {
        auto *box = qobject_cast<QFileDialog *>(platform::QtWidget(modal));
        ASSERT_NE(box, nullptr);
        box->selectFile(QString::fromStdString(path));
        QMetaObject::invokeMethod(box, "accept");
    });
    Click(timed, IDC_ROUTE_BROWSE);
    EXPECT_EQ(Utf8(Text(timed, IDC_ROUTE_FILE)), path);
    EXPECT_TRUE(qobject_cast<QRadioButton *>(Control(timed, IDC_SOURCE_ROUTE))->isChecked());
}

} // namespace
