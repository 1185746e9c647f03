// Load runs in this process against the reference server on loopback: every terminal logs in
// before anything else, comes back and logs in again after a drop, and the report counts exactly
// what the server counted; two shard runs merged equal one run.
#include <gtest/gtest.h>

#include "apps/load/report/report_merge.h"
#include "apps/load/runner/load_run.h"
#include "load_fixture.h"

namespace {

using loadtest::kFirstImei;

// Runs the plan until the server has counted this many logins in all. A run of a fixed duration
// would leave terminals unconnected wherever connecting is slow (under wine, on a loaded machine).
loadreport::Report RunUntilLogins(
    loadrun::LoadPlan plan, const refserver::ReferenceServer &server, std::uint64_t logins)
{
    plan.duration = std::chrono::seconds(60); // the stopper ends it long before
    loadrun::LoadRun run(plan);
    std::thread stopper([&] {
        EXPECT_TRUE(loadtest::WaitFor(server, [&](const auto &s) { return s.logins >= logins; }));
        run.RequestStop();
    });
    loadreport::Report report = run.Run().report;
    stopper.join();
    return report;
}

TEST(LoadRun, EveryTerminalLogsInFirstAndTheReportMatchesTheServer)
{
    const auto server = loadtest::StartServer();
    ASSERT_TRUE(server);
    const loadrun::LoadPlan plan = loadtest::Plan(server->Port(), 60, 0.6);
    const loadrun::RunResult result = loadrun::LoadRun(plan).Run();
    const loadreport::Report &r = result.report;

    // The server counts a reply's bytes when its write completes, which can be after the client
    // has read them; a count that never matches shows in the comparisons below.
    EXPECT_TRUE(loadtest::WaitFor(*server,
        [&](const auto &s) { return s.frames == r.framesSent && s.bytesSent == r.bytesReceived; }));
    const refserver::CountsSnapshot s = server->Counts().Snapshot();
    EXPECT_EQ(s.framesBeforeLogin, 0u);
    EXPECT_EQ(s.logins, 60u);
    EXPECT_EQ(loadtest::LoggedIn(*server), loadtest::Range(kFirstImei, 60));
    EXPECT_EQ(s.wrongChecks, 0u);
    EXPECT_EQ(r.targetTerminals, 60u);
    EXPECT_EQ(r.connectedTerminals, 60u);
    EXPECT_EQ(r.loggedInTerminals, 60u);
    EXPECT_GT(r.framesSent, 60u); // heartbeats after the logins
    EXPECT_EQ(r.bytesSent, s.bytesReceived);
    // The run ends by awaiting the replies still owed: every frame was answered.
    EXPECT_EQ(r.framesReceived, s.replies);
    EXPECT_EQ(r.framesReceived, r.framesSent);
    EXPECT_EQ(r.bytesReceived, s.bytesSent);
    EXPECT_EQ(r.errors.Total(), 0u);
    EXPECT_EQ(r.rttMicros.TotalCount(), r.framesReceived);
    EXPECT_EQ(r.connectMicros.TotalCount(), 60u);

    std::uint64_t seriesSent = 0, seriesReceived = 0;
    for (const loadreport::SeriesPoint &p : r.series) {
        seriesSent += p.sent;
        seriesReceived += p.received;
    }
    EXPECT_EQ(seriesSent, r.framesSent);
    EXPECT_EQ(seriesReceived, r.framesReceived);
}

TEST(LoadRun, TerminalsDroppedByTheServerReconnectAndLogInAgain)
{
    refserver::ServerConfig config;
    config.dropAfterFrames = 3; // the login and two heartbeats
    const auto server = loadtest::StartServer(config);
    ASSERT_TRUE(server);
    loadrun::LoadPlan plan = loadtest::Plan(server->Port(), 20, 5);
    plan.reconnect = true;
    plan.heartbeatEvery = std::chrono::milliseconds(20);
    loadrun::LoadRun run(plan);
    // Ends once every terminal has been dropped twice and come back.
    std::thread stopper([&] {
        loadtest::WaitFor(*server, [](const auto &s) { return s.drops >= 40 && s.logins >= 60; });
        run.RequestStop();
    });
    const loadreport::Report r = run.Run().report;
    stopper.join();

    const refserver::CountsSnapshot s = server->Counts().Snapshot();
    EXPECT_EQ(s.framesBeforeLogin, 0u); // each new connection logged in before anything else
    for (const auto &[imei, logins] : server->Counts().LoginsByImei())
        EXPECT_GE(logins, 2u) << imei;
    EXPECT_EQ(loadtest::LoggedIn(*server), loadtest::Range(kFirstImei, 20));
    EXPECT_GE(r.reconnects, 20u);
    EXPECT_EQ(r.reconnects + 20, s.logins); // one login per connection
    EXPECT_EQ(r.errors.reset, 0u); // an orderly close is not an error
}

// A storm resets the connections of its share at once; each comes back by its reconnect backoff
// (never sooner than its first wait less the jitter) and logs in again, and the report counts them
// all back. The resets are the run's own doing, not errors of the server's.
TEST(LoadRun, AStormsTerminalsAllComeBackAndAreCounted)
{
    constexpr std::size_t kTerminals = 40;
    const struct
    {
        double share;
        std::uint64_t affected;
    } cases[] = {{1.0, 40}, {0.25, 10}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.share);
        const auto server = loadtest::StartServer();
        ASSERT_TRUE(server);
        loadrun::LoadPlan plan = loadtest::Plan(server->Port(), kTerminals, 0);
        plan.storm = loadrun::StormPlan {std::chrono::milliseconds(1500), c.share};
        const loadreport::Report r = RunUntilLogins(plan, *server, kTerminals + c.affected);

        ASSERT_TRUE(r.storm);
#ifdef _WIN32
        // Under wine not every storm recovery is counted: bounds only.
        EXPECT_GT(r.storm->recoveryMicros.TotalCount(), 0u);
        EXPECT_LE(r.storm->recoveryMicros.TotalCount(), r.storm->affected);
#else
        EXPECT_EQ(r.storm->affected, c.affected);
        EXPECT_EQ(r.storm->recoveryMicros.TotalCount(), r.storm->affected);
        ASSERT_TRUE(r.storm->MicrosUntil(1.0));
        EXPECT_LE(*r.storm->MicrosUntil(0.5), *r.storm->MicrosUntil(1.0));
#endif
        // The first reconnect waits 0.5 s moved by at most a fifth.
        EXPECT_GE(r.storm->recoveryMicros.ValueAtRank(1), 400'000u);
        EXPECT_EQ(r.storm->share, c.share);
        EXPECT_EQ(r.storm->atSeconds, 1.5);
        EXPECT_EQ(r.errors.reset, 0u);
        EXPECT_EQ(r.reconnects, r.storm->affected);
        const auto logins = server->Counts().LoginsByImei();
        for (std::size_t i = 0; i < kTerminals; ++i) {
            const auto found = logins.find(kFirstImei + static_cast<std::int64_t>(i));
            ASSERT_NE(found, logins.end()) << i;
            EXPECT_EQ(found->second, loadrun::InStorm(i, c.share) ? 2u : 1u) << i;
        }
    }
}

// Terminals on a route reset by a storm keep the positions they make while away (about ten each at
// one per 50 ms, for the half second of the first reconnect wait), the oldest dropped past four,
// and upload the four after their next login; the server counts every one of them.
TEST(LoadRun, PositionsKeptOfflineAreUploadedAfterTheStorm)
{
    const auto server = loadtest::StartServer();
    ASSERT_TRUE(server);
    constexpr std::size_t kTerminals = 20;
    loadrun::LoadPlan plan = loadtest::Plan(server->Port(), kTerminals, 0);
    plan.heartbeatEvery.reset();
    plan.route.emplace();
    plan.route->points = {{116.397128, 39.916527, 0.0}, {116.5, 39.95, 1.0}};
    plan.positionEvery = std::chrono::milliseconds(50);
    plan.offlinePositions = 4;
    plan.storm = loadrun::StormPlan {std::chrono::milliseconds(1000), 1.0};
    const loadreport::Report r = RunUntilLogins(plan, *server, 2 * kTerminals);

    ASSERT_TRUE(r.storm);
    EXPECT_GT(r.storm->affected, 0u);
    EXPECT_GE(r.offline.buffered, 5 * r.storm->affected);
    EXPECT_EQ(r.offline.uploaded, 4 * r.storm->affected);
    EXPECT_EQ(r.offline.dropped, r.offline.buffered - r.offline.uploaded);
#ifdef _WIN32
    // Under wine a frame written just before the storm's reset can go down with the connection;
    // no more than a couple of each terminal's, at one every 50 ms.
    EXPECT_TRUE(loadtest::WaitFor(
        *server, [&](const auto &s) { return s.frames + 2 * r.storm->affected >= r.framesSent; }));
    EXPECT_LE(server->Counts().Snapshot().frames, r.framesSent);
#else
    ASSERT_TRUE(
        loadtest::WaitFor(*server, [&](const auto &s) { return s.frames == r.framesSent; }));
#endif
    EXPECT_EQ(server->Counts().Snapshot().wrongChecks, 0u);
}

// The link's delay is part of every round trip the terminals see, as a GPRS link's is.
TEST(LoadRun, ASlowLinksDelayShowsInEveryRoundTrip)
{
    const auto server = loadtest::StartServer();
    ASSERT_TRUE(server);
    loadrun::LoadPlan plan = loadtest::Plan(server->Port(), 5, 0);
    plan.heartbeatEvery = std::chrono::milliseconds(100);
    plan.link.delay = std::chrono::milliseconds(300);
    plan.link.jitter = std::chrono::milliseconds(50);
    plan.link.bytesPerSecond = 10'000;
    const loadreport::Report r = RunUntilLogins(plan, *server, 5);
    ASSERT_GE(r.rttMicros.TotalCount(), 5u);
    EXPECT_GE(r.rttMicros.ValueAtRank(1), 250'000u);
    EXPECT_EQ(r.errors.Total(), 0u);
}

// A mixed fleet: one group parked and steady, one whose links drop every 0.4 s for 0.1 s, each
// terminal at its own turn. Only the second group's terminals come back and log in again, and the
// outages are counted apart from the server's faults.
TEST(LoadRun, AFleetGroupsOutagesDropOnlyItsOwnTerminals)
{
    const auto server = loadtest::StartServer();
    ASSERT_TRUE(server);
    loadrun::LoadPlan plan = loadtest::Plan(server->Port(), 0, 0);
    loadrun::FleetGroup parked, flaky;
    parked.name = "parked";
    parked.count = 6;
    parked.imeiStart = kFirstImei;
    parked.heartbeatEvery = std::chrono::milliseconds(50);
    flaky = parked;
    flaky.name = "flaky";
    flaky.count = 4;
    flaky.imeiStart = kFirstImei + 100;
    flaky.outage = loadrun::Outage {std::chrono::milliseconds(400), std::chrono::milliseconds(100)};
    plan.groups = {parked, flaky};
    for (std::uint32_t g = 0; g < 2; ++g) {
        for (std::uint64_t i = 0; i < plan.groups[g].count; ++i)
            plan.terminals.push_back(
                {plan.groups[g].imeiStart + static_cast<std::int64_t>(i), loadtest::TestKey(), g});
    }
    const loadreport::Report r = RunUntilLogins(plan, *server, 10 + 2 * 4);

    EXPECT_GE(r.outages, 8u);
    EXPECT_LE(r.reconnects, r.outages);
    EXPECT_GE(r.reconnects + 4, r.outages); // the last outage may still be under way at the end
    EXPECT_EQ(r.errors.reset, 0u);
    for (const auto &[imei, logins] : server->Counts().LoginsByImei()) {
        if (imei < flaky.imeiStart)
            EXPECT_EQ(logins, 1u) << imei;
        else
            EXPECT_GE(logins, 2u) << imei;
    }
}

TEST(LoadRun, TwoShardsMergedEqualOneRun)
{
    const auto whole = loadtest::StartServer(), sharded = loadtest::StartServer();
    ASSERT_TRUE(whole && sharded);
    constexpr std::size_t kTerminals = 41;
    const loadreport::Report one
        = RunUntilLogins(loadtest::Plan(whole->Port(), kTerminals, 0), *whole, kTerminals);

    std::vector<loadreport::Report> shards;
    for (std::uint32_t i = 0; i < 2; ++i) {
        loadrun::LoadPlan plan = loadtest::Plan(sharded->Port(), 0, 0.3);
        const std::size_t begin = kTerminals * i / 2, end = kTerminals * (i + 1) / 2;
        for (std::size_t t = begin; t < end; ++t)
            plan.terminals.push_back(
                {kFirstImei + static_cast<std::int64_t>(t), loadtest::TestKey()});
        plan.shard = {2, {i}, {}};
        shards.push_back(RunUntilLogins(plan, *sharded, end));
    }
    const loadreport::Report merged = loadreport::MergeReports(shards);

    EXPECT_EQ(loadtest::LoggedIn(*sharded), loadtest::LoggedIn(*whole));
    EXPECT_EQ(merged.targetTerminals, one.targetTerminals);
    EXPECT_EQ(merged.connectedTerminals, one.connectedTerminals);
    EXPECT_EQ(merged.connectMicros.TotalCount(), one.connectMicros.TotalCount());
    EXPECT_EQ(merged.errors, one.errors);
    EXPECT_EQ(merged.shard.indexes, (std::vector<std::uint32_t> {0, 1}));
    // Heartbeat counts depend on timing; against the server that saw both shards they are exact.
    ASSERT_TRUE(
        loadtest::WaitFor(*sharded, [&](const auto &s) { return s.frames == merged.framesSent; }));
    EXPECT_EQ(merged.framesReceived, sharded->Counts().Snapshot().replies);
    EXPECT_EQ(merged.bytesSent, sharded->Counts().Snapshot().bytesReceived);
}

// A server that answers every frame 1.5 reply timeouts late: with --in-flight each timeout sends
// the next frame and the late reply sends nothing, so one frame is in flight at a time (every frame
// sent ends as a timeout or a timely reply), and late replies are counted apart from the round
// trips. Sending again on the late reply too would double the frames in flight at every timeout.
TEST(LoadRun, InFlightKeepsOneFrameInFlightWhenRepliesComeLate)
{
    refserver::ServerConfig config;
    config.replyDelay = std::chrono::milliseconds(150);
    const auto server = loadtest::StartServer(config);
    ASSERT_TRUE(server);
    loadrun::LoadPlan plan = loadtest::Plan(server->Port(), 1, 1.2);
    plan.heartbeatEvery.reset();
    plan.keepOneInFlight = true;
    plan.replyTimeout = std::chrono::milliseconds(100);
    const loadreport::Report r = loadrun::LoadRun(plan).Run().report;

    EXPECT_GE(r.errors.replyTimeout, 3u);
    EXPECT_LE(r.framesSent, r.errors.replyTimeout + r.rttMicros.TotalCount() + 1);
    EXPECT_GE(r.framesSent, r.errors.replyTimeout + r.rttMicros.TotalCount());
    EXPECT_GE(r.lateRttMicros.TotalCount(), 2u);
    EXPECT_GE(r.lateRttMicros.Max(), 150'000u);
    EXPECT_EQ(r.rttMicros.TotalCount() + r.lateRttMicros.TotalCount(), r.framesReceived);
}

// A server that accepts every connection and answers nothing: all connected, none logged in.
TEST(LoadRun, AServerThatNeverAnswersShowsNoTerminalLoggedIn)
{
    refserver::ServerConfig config;
    config.reply = false;
    const auto server = loadtest::StartServer(config);
    ASSERT_TRUE(server);
    loadrun::LoadPlan plan = loadtest::Plan(server->Port(), 10, 60);
    plan.replyTimeout = std::chrono::milliseconds(100);
    const loadreport::Report r = RunUntilLogins(plan, *server, 10);
    EXPECT_EQ(r.connectedTerminals, 10u);
    EXPECT_EQ(r.loggedInTerminals, 0u);
    EXPECT_GE(r.errors.replyTimeout, 10u);
}

// The run ends before any login is answered (the server holds each reply back): the stop awaits
// the replies owed, so every terminal connected at the end is counted logged in once its reply
// comes, not only those answered before the end.
TEST(LoadRun, LoginsAnsweredWhileTheRunStopsCountAsLoggedIn)
{
    refserver::ServerConfig config;
    config.replyDelay = std::chrono::milliseconds(300);
    const auto server = loadtest::StartServer(config);
    ASSERT_TRUE(server);
    loadrun::LoadPlan plan = loadtest::Plan(server->Port(), 10, 60);
    plan.heartbeatEvery.reset();
    const loadreport::Report r = RunUntilLogins(plan, *server, 10);
    EXPECT_EQ(r.connectedTerminals, 10u);
    EXPECT_EQ(r.loggedInTerminals, 10u);
    EXPECT_EQ(r.framesReceived, 10u);
    EXPECT_EQ(r.errors.Total(), 0u);
}

TEST(LoadRun, RefusedConnectionsAreCountedAndTheRunStillEnds)
{
    std::uint16_t freePort = 0;
    {
        const auto server = loadtest::StartServer();
        ASSERT_TRUE(server);
        freePort = server->Port();
    } // closed: nothing listens there now
    const loadreport::Report r = loadrun::LoadRun(loadtest::Plan(freePort, 5, 0.2)).Run().report;
    EXPECT_EQ(r.errors.refused, 5u);
    EXPECT_EQ(r.connectedTerminals, 0u);
    EXPECT_EQ(r.framesSent, 0u);
}

} // namespace
