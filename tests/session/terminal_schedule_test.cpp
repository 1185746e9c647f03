// What a terminal sends after its login, and in which order: heartbeats at their interval,
// positions from a fixed point or a route, hand-built frames, and the frame limit.
#include "tests/session/terminal_fixture.h"

#include <atomic>
#include <thread>

#include "protocol/terminal_messages.h"
#include "session/route_positions.h"

namespace sessiontest {
namespace {

using TerminalSchedule = TerminalTest;

std::int64_t FixedTime()
{
    return 1700000000;
}

route::Route ThreePoints()
{
    route::Route r;
    r.points = {{116.397128, 39.916527, 0.0}, {116.5, 39.95, 1.0}, {-74.0, 40.7, 2.0}};
    return r;
}

TEST_F(TerminalSchedule, HeartbeatsFollowTheLoginUntilTheFrameLimit)
{
    auto options = Options();
    options.heartbeatEvery = session::Seconds(0.02);
    options.frameLimit = 5;
    auto *peer = StartAndAccept(std::move(options));
    ASSERT_TRUE(peer);
    ASSERT_TRUE(peer->WaitForClientClose());
    const std::vector<std::uint16_t> expected {1, 3, 3, 3, 3};
    EXPECT_EQ(TypesOf(FramesOf(peer->Received())), expected);
    ASSERT_TRUE(log.WaitFor("stopped"));
    EXPECT_EQ(log.Count("sent"), 5u);
    EXPECT_TRUE(log.Of("disconnected").front().byUs);
}

// Heartbeats keep to a schedule of their own: a stall of a little over one interval is made up at
// once (no slot skipped, none moved), a longer one skips ahead whole intervals and makes up one.
TEST_F(TerminalSchedule, HeartbeatsKeepTheirScheduleThroughStalls)
{
    using std::chrono::milliseconds;
    // Long enough that a loaded machine's own delays stay well inside one interval.
    const auto every = milliseconds(300);
    auto options = Options();
    options.heartbeatEvery = every;
    options.frameLimit = 1 + 8;
    int beats = 0;
    log.onEvent = [&](session::Terminal &, const Event &event) {
        if (event.kind != "sent" || event.origin != session::FrameOrigin::Heartbeat)
            return;
        ++beats;
        // Stalls of the terminal's thread, as a busy loop would have them.
        if (beats == 2)
            std::this_thread::sleep_for(milliseconds(330));
        if (beats == 5)
            std::this_thread::sleep_for(milliseconds(1400));
    };
    auto *peer = StartAndAccept(std::move(options));
    ASSERT_TRUE(peer);
    ASSERT_TRUE(log.WaitFor("stopped"));

    std::vector<std::chrono::steady_clock::time_point> dues;
    for (const Event &event : log.Of("sent")) {
        if (event.origin == session::FrameOrigin::Heartbeat)
            dues.push_back(event.due);
    }
    ASSERT_EQ(dues.size(), 8u);
    std::vector<long long> steps; // in intervals, each exactly whole
    for (std::size_t i = 1; i < dues.size(); ++i) {
        const auto gap = dues[i] - dues[i - 1];
        ASSERT_EQ(gap % every, session::Duration::zero()) << "beat " << i + 1 << " off schedule";
        steps.push_back(gap / every);
    }
    SCOPED_TRACE(::testing::PrintToString(steps));
    // Beats 3 and 4 were both due during the first stall: both went, in their own slots.
    EXPECT_EQ(steps[1], 1);
    EXPECT_EQ(steps[2], 1);
    // Beat 6 was due during the second stall and went late; then slots were skipped.
    EXPECT_EQ(steps[4], 1);
    EXPECT_GE(steps[5], 2);
}

TEST_F(TerminalSchedule, RouteIsPlayedInOrderThenReportedDone)
{
    const auto trip = ThreePoints();
    auto options = Options();
    options.positionEvery = session::Seconds(0.01);
    options.positions = std::make_unique<session::RoutePositions>(trip, route::PlaybackOptions {});
    options.clock = &FixedTime;
    auto *peer = StartAndAccept(std::move(options));
    ASSERT_TRUE(peer);
    ASSERT_TRUE(log.WaitFor("positions_done"));
    ASSERT_TRUE(WaitForFrames(*peer, 4));

    const auto frames = FramesOf(peer->Received());
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].header.msgType, protocol::MSG_LOGIN);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(frames[i + 1].position);
        // The same bytes the window's position text gives for the point, with the clock's time.
        const auto &point = trip.points[i];
        EXPECT_EQ(frames[i + 1].position->longitudeE6,
            static_cast<std::int32_t>(protocol::ScaleCoordinate(point.longitude)));
        EXPECT_EQ(frames[i + 1].position->latitudeE6,
            static_cast<std::int32_t>(protocol::ScaleCoordinate(point.latitude)));
        EXPECT_EQ(frames[i + 1].position->time, 1700000000u);
    }
    EXPECT_EQ(frames[1].position->longitudeE6, 116397128);
}

// The time written into positions: moved on by each position kept offline, and far ahead once the
// terminal is back, so a frame shows when it was made.
std::atomic<std::int64_t> g_now {0};

std::int64_t SteppedTime()
{
    return g_now.load();
}

// While the link is down the positions go on being made and are kept, the oldest dropped past the
// bound; right after the next login they go, oldest first, with the times they were made, and the
// live positions follow.
TEST_F(TerminalSchedule, PositionsKeptOfflineAreUploadedInOrderWithTheirTimesAfterTheLogin)
{
    g_now = 1000;
    auto options = Options();
    options.positionEvery = session::Seconds(0.02);
    options.positions = std::make_unique<session::FixedPosition>(116.397128, 39.916527);
    options.clock = &SteppedTime;
    options.offlinePositions = 3;
    options.reconnect = {true, session::Seconds(0.3), session::Seconds(0.3), 0.0};
    log.onEvent = [connections = 0](session::Terminal &, const Event &e) mutable {
        if (e.kind == "offline_kept")
            ++g_now;
        if (e.kind == "connected" && ++connections == 2)
            g_now = 5000;
    };
    auto *first = StartAndAccept(std::move(options));
    ASSERT_TRUE(first);
    ASSERT_TRUE(WaitForFrames(*first, 2));
    first->Reset();
    auto second = server.Accept();
    ASSERT_TRUE(second);
    ASSERT_TRUE(WaitForFrames(*second, 5));
    ASSERT_TRUE(log.WaitFor("connected", 2));

    const auto kept = log.Of("offline_kept");
    ASSERT_GE(kept.size(), 5u); // 0.3 s away at one position each 20 ms
    for (std::size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kept[i].unanswered, std::min<std::size_t>(i + 1, 3));
        EXPECT_EQ(kept[i].dropped, i >= 3);
    }
    const auto frames = FramesOf(second->Received());
    EXPECT_EQ(frames[0].header.msgType, protocol::MSG_LOGIN);
    const auto newest = static_cast<std::uint32_t>(1000 + kept.size() - 1);
    for (std::size_t i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(frames[i].position);
        EXPECT_EQ(frames[i].position->time, newest - 3 + i);
    }
    ASSERT_TRUE(frames[4].position);
    EXPECT_EQ(frames[4].position->time, 5000u);
    // The frames are reported sent once their write completes, which may be after they arrived.
    const auto uploads = [&] {
        std::size_t n = 0;
        for (const auto &sent : log.Of("sent"))
            n += sent.origin == session::FrameOrigin::Upload ? 1 : 0;
        return n;
    };
    const auto deadline = std::chrono::steady_clock::now() + kWaitTimeout;
    while (uploads() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(uploads(), 3u);
}

TEST_F(TerminalSchedule, FixedPointMatchesTheWindowsPositionFrame)
{
    auto options = Options();
    options.positionEvery = session::Seconds(0.01);
    options.positions = std::make_unique<session::FixedPosition>(116.397128, 39.916527);
    options.clock = &FixedTime;
    options.frameLimit = 3;
    auto *peer = StartAndAccept(std::move(options));
    ASSERT_TRUE(peer);
    ASSERT_TRUE(peer->WaitForClientClose());

    const auto expected = protocol::BuildFrame(
        protocol::MakePosition(u"116.397128,39.916527", &FixedTime), TestKey());
    const auto &received = peer->Received();
    ASSERT_EQ(received.size(), 44u * 3);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), received.begin() + 44));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), received.begin() + 88));
}

TEST_F(TerminalSchedule, PointTheWindowRefusesIsReportedAndSkipped)
{
    route::Route trip;
    trip.points = {{0.0, 39.9, {}}, {116.4, 39.9, {}}};
    auto options = Options();
    options.positionEvery = session::Seconds(0.01);
    options.positions = std::make_unique<session::RoutePositions>(trip, route::PlaybackOptions {});
    auto *peer = StartAndAccept(std::move(options));
    ASSERT_TRUE(peer);
    ASSERT_TRUE(log.WaitFor("positions_done"));
    ASSERT_TRUE(WaitForFrames(*peer, 2));
    EXPECT_EQ(TypesOf(FramesOf(peer->Received())), (std::vector<std::uint16_t> {1, 0x11}));
    const auto errors = log.Of("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error, session::ErrorKind::Position);
    EXPECT_EQ(errors[0].refusal, protocol::kEnterLonLatText);
}

TEST_F(TerminalSchedule, HandBuiltFramesGoRightAfterTheLoginOnce)
{
    std::vector<std::uint8_t> custom(20, 0);
    custom[0] = 0xF9;
    custom[1] = 0x9F;
    custom[2] = 0x42;
    auto options = Options();
    options.handBuilt = {custom, custom};
    options.positionEvery = session::Seconds(0.01);
    options.positions = std::make_unique<session::FixedPosition>(116.4, 39.9);
    options.frameLimit = 4;
    options.reconnect = {true, session::Seconds(0.01), session::Seconds(0.01), 0.0};
    auto *peer = StartAndAccept(std::move(options));
    ASSERT_TRUE(peer);
    ASSERT_TRUE(peer->WaitForClientClose());
    EXPECT_EQ(
        TypesOf(FramesOf(peer->Received())), (std::vector<std::uint16_t> {1, 0x42, 0x42, 0x11}));
    ASSERT_TRUE(log.WaitFor("sent", 4));
    EXPECT_EQ(log.Of("sent")[1].origin, session::FrameOrigin::HandBuilt);
}

TEST_F(TerminalSchedule, FollowingTimeWaitsAsRecordedAndLoops)
{
    route::Route trip;
    trip.points = {{116.1, 39.1, 100.0}, {116.2, 39.2, 100.02}};
    auto options = Options();
    // Used only going round from the last point to the first, whose time goes backwards.
    options.positionEvery = session::Seconds(0.01);
    options.positions = std::make_unique<session::RoutePositions>(
        trip, route::PlaybackOptions {.followTime = true, .loop = true});
    options.frameLimit = 6;
    auto *peer = StartAndAccept(std::move(options));
    ASSERT_TRUE(peer);
    ASSERT_TRUE(peer->WaitForClientClose());
    const auto frames = FramesOf(peer->Received());
    ASSERT_EQ(frames.size(), 6u);
    const std::int32_t expected[] = {116100000, 116200000, 116100000, 116200000, 116100000};
    for (std::size_t i = 0; i < 5; ++i) {
        ASSERT_TRUE(frames[i + 1].position);
        EXPECT_EQ(frames[i + 1].position->longitudeE6, expected[i]);
    }
}

} // namespace
} // namespace sessiontest
