// What a terminal sends after its login, and in which order: heartbeats at their interval,
// positions from a fixed point or a route, hand-built frames, and the frame limit.
#include "tests/session/terminal_fixture.h"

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
