// Automatic shards: how many processes a run needs under a descriptor limit, what each shard is
// told, the status lines a shard hands its parent and their sum; then brelvane-load run under a
// low limit (the shell's ulimit), which splits itself into shards, merges their reports into one
// with one summary line, and passes Ctrl+C on to every shard.
#include <csignal>
#include <filesystem>
#include <unistd.h>

#include <gtest/gtest.h>

#include "apps/load/runner/shard_processes.h"
#include "load_fixture.h"
#include "load_process.h"

namespace {

using loadtest::kFirstImei;

const std::string kLoad = BRELVANE_LOAD_PATH;

TEST(AutomaticShards, CountCoversTheTerminalsUnderTheLimit)
{
    struct Case
    {
        std::uint64_t terminals, softLimit, shards;
    };
    const Case cases[] = {
        {100, 1024, 1},
        {960, 1024, 1}, // 960 + 64 reserved fit exactly
        {961, 1024, 2},
        {300, 200, 3}, // 136 each
        {100000, 20000, 6}, // 19,936 each
        {1000000, 20000, 51},
        {10, 64, 0}, // the program alone fills the limit
        {10, 10, 0},
        {1025 * 10, 74, 0}, // more shards than a run is split into
        {1024 * 10, 74, 1024},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.terminals) + " under " + std::to_string(c.softLimit));
        EXPECT_EQ(loadrun::ShardsNeeded(c.terminals, c.softLimit), c.shards);
    }
}

TEST(AutomaticShards, EachShardGetsTheRunsOptionsButThoseDecidedPerShard)
{
    using Args = std::vector<std::string>;
    struct Case
    {
        Args given, kept;
    };
    const Case cases[] = {
        {{"--port", "9", "--terminals", "300"}, {"--port", "9", "--terminals", "300"}},
        {{"--key", "secret", "--port", "9"}, {"--port", "9"}},
        {{"--key=secret", "--report=r.json", "--threads=4", "--ramp=10", "--port", "9"},
            {"--port", "9"}},
        {{"--port", "9", "--report", "r.json", "--threads", "4", "--ramp", "100", "--reconnect"},
            {"--port", "9", "--reconnect"}},
        // Options that only begin like a decided one are the shard's too.
        {{"--key-file", "k.txt", "--keys", "keys.csv"},
            {"--key-file", "k.txt", "--keys", "keys.csv"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.given));
        EXPECT_EQ(loadrun::ShardArguments(c.given), c.kept);
    }
}

TEST(AutomaticShards, StatusLinesSurviveThePipeAndAddUp)
{
    const loadrun::LiveStatus a {100, 90, 50, 49, 2, 300, 9000, 3, 80};
    const loadrun::LiveStatus b {200, 200, 20, 20, 0, 500, 1200, 0, 200};
    for (const loadrun::LiveStatus &s : {a, b}) {
        std::string line = loadrun::ShardStatusLine(s);
        ASSERT_EQ(line.back(), '\n');
        line.pop_back();
        const auto read = loadrun::ReadShardStatusLine(line);
        ASSERT_TRUE(read) << line;
        EXPECT_EQ(read->target, s.target);
        EXPECT_EQ(read->connected, s.connected);
        EXPECT_EQ(read->sentPerSecond, s.sentPerSecond);
        EXPECT_EQ(read->receivedPerSecond, s.receivedPerSecond);
        EXPECT_EQ(read->errors, s.errors);
        EXPECT_EQ(read->rttP50Micros, s.rttP50Micros);
        EXPECT_EQ(read->rttP99Micros, s.rttP99Micros);
        EXPECT_EQ(read->late, s.late);
        EXPECT_EQ(read->loggedIn, s.loggedIn);
    }
    for (const char *broken : {"", "status", "status 1 2 3 4 5 6 7 8",
             "status 1 2 3 4 5 6 7 8 9 10", "status 1 2 3 4 5 6 7 8 x", "other 1 2 3 4 5 6 7 8 9"})
        EXPECT_FALSE(loadrun::ReadShardStatusLine(broken)) << broken;

    const loadrun::LiveStatus sum = loadrun::AddStatuses({a, b});
    EXPECT_EQ(sum.target, 300u);
    EXPECT_EQ(sum.connected, 290);
    EXPECT_EQ(sum.sentPerSecond, 70u);
    EXPECT_EQ(sum.receivedPerSecond, 69u);
    EXPECT_EQ(sum.errors, 2u);
    EXPECT_EQ(sum.late, 3u);
    EXPECT_EQ(sum.loggedIn, 280);
    // Percentiles do not add: the worst shard's is shown.
    EXPECT_EQ(sum.rttP50Micros, 500u);
    EXPECT_EQ(sum.rttP99Micros, 9000u);
}

std::string TempPath(const std::string &name)
{
    return ::testing::TempDir() + "brelvane_shards_" + std::to_string(getpid()) + "_" + name;
}

// The command under a descriptor limit of 200 (soft and hard, so the program cannot raise it):
// 300 terminals need 364, so three shards of 100 (136 fit each).
std::string LimitedCommand(std::uint16_t port, const std::string &folder, const std::string &extra)
{
    return "ulimit -n 200 && TMPDIR=" + folder + " BRELVANE_KEY='load test key' exec " + kLoad
        + " --port " + std::to_string(port) + " --terminals 300 --imei-start "
        + std::to_string(kFirstImei) + " " + extra;
}

std::size_t Occurrences(const std::string &text, const std::string &part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(AutomaticShards, ARunOverTheLimitIsSplitAndMergedIntoOneReport)
{
    const auto server = loadtest::StartServer();
    ASSERT_TRUE(server);
    const std::string report = TempPath("merged.json"), folder = TempPath("tmp");
    std::filesystem::create_directory(folder);
    const loadtest::ProcessResult run = loadtest::RunShell(LimitedCommand(
        server->Port(), folder, "--heartbeat 0.5 --duration 2 --threads 2 --report " + report));
    ASSERT_EQ(run.exitStatus, 0) << run.stderrText;
    EXPECT_NE(run.stderrText.find("3 shard processes"), std::string::npos) << run.stderrText;
    EXPECT_EQ(Occurrences(run.stderrText, "connected at the end"), 1u) << run.stderrText;
    EXPECT_EQ(run.stderrText.find("load test key"), std::string::npos);

    const auto r = loadtest::ReadReportFile(report);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->targetTerminals, 300u);
    EXPECT_EQ(r->connectedTerminals, 300u);
    EXPECT_EQ(r->shard.count, 3u);
    EXPECT_EQ(r->shard.indexes, (std::vector<std::uint32_t> {0, 1, 2}));
    EXPECT_EQ(r->errors.Total(), 0u);
    ASSERT_TRUE(
        loadtest::WaitFor(*server, [&](const auto &s) { return s.frames == r->framesSent; }));
    const refserver::CountsSnapshot s = server->Counts().Snapshot();
    EXPECT_EQ(s.logins, 300u);
    EXPECT_EQ(server->Counts().LoginsByImei().size(), 300u); // each terminal once, in one shard
    EXPECT_EQ(r->framesReceived, s.replies);
    // The shards' own reports are gone with the run's folder.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    std::filesystem::remove_all(folder);
    std::remove(report.c_str());
}

TEST(AutomaticShards, CtrlCReachesEveryShardAndTheMergedReportIsWritten)
{
    const auto server = loadtest::StartServer();
    ASSERT_TRUE(server);
    const std::string report = TempPath("interrupted.json"), folder = TempPath("tmp_interrupted");
    std::filesystem::create_directory(folder);
    // exec: the signal reaches brelvane-load itself, which passes it on to its shards.
    loadtest::BackgroundProcess load({"/bin/sh", "-c",
        LimitedCommand(server->Port(), folder, "--heartbeat 0.2 --report " + report)});
    ASSERT_TRUE(loadtest::WaitFor(
        *server, [](const auto &s) { return s.logins == 300 && s.frames > 600; }));
    load.Signal(SIGINT);
    ASSERT_EQ(load.Wait(), 0);

    const auto r = loadtest::ReadReportFile(report);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->connectedTerminals, 300u);
    EXPECT_EQ(r->shard.count, 3u);
    ASSERT_TRUE(
        loadtest::WaitFor(*server, [&](const auto &s) { return s.frames == r->framesSent; }));
    EXPECT_EQ(r->framesReceived, server->Counts().Snapshot().replies);
    EXPECT_EQ(r->errors.Total(), 0u);
    std::filesystem::remove_all(folder);
    std::remove(report.c_str());
}

} // namespace
