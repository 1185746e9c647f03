// brelvane-load as a user runs it, against the reference server on loopback: a short run of a few
// hundred terminals whose report matches the server and renders as a well-formed page; shard
// processes that together play the same terminals as one; the refusal of a run that cannot get
// its descriptors; and Ctrl+C, which still writes the report.
#include <array>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "apps/load/report/report_merge.h"
#include "load_fixture.h"
#include "load_process.h"

namespace {

using loadtest::kFirstImei;

// These tests start the built program as a separate process and compare three views of a run: its
// exit status and stderr, the report it writes, and what the in-process reference server counted.
// The usual path is to start a server, run the program against its port, read the report once the
// program has ended, and then wait until the server has counted every frame the report says was
// sent. Only after that wait are the other counts compared, since the server may still be reading
// when the program exits.
const std::string kLoad = BRELVANE_LOAD_PATH;

// The process id keeps test programs running at the same time from sharing a file; within one
// program the name must tell the files apart. The caller removes the file.
std::string TempPath(const std::string &name)
{
    return ::testing::TempDir() + "brelvane_load_" + std::to_string(getpid()) + "_" + name;
}

// The command line of a run against port; the key comes from the environment, as a script's would.
std::string LoadCommand(std::uint16_t port, std::size_t terminals, const std::string &extra)
{
    // The key is quoted because it holds spaces. The text opens with a variable assignment, so a
    // caller may put another before it, as the shard test does with JOB_COMPLETION_INDEX, and
    // extra comes last so that more options can simply be appended.
    return "BRELVANE_KEY='load test key' " + kLoad + " --port " + std::to_string(port)
        + " --terminals " + std::to_string(terminals) + " --imei-start "
        + std::to_string(kFirstImei) + " --threads 2 " + extra;
}

// Follows one run from the command line to the rendered page, and checks that the key shows up in
// neither stderr nor the report.
TEST(LoadCommand, AShortRunReportsWhatTheServerCountedAndRendersAsAPage)
{
    const auto server = loadtest::StartServer();
    ASSERT_TRUE(server);
    const std::string report = TempPath("short.json"), page = TempPath("short.html");
    const loadtest::ProcessResult run = loadtest::RunShell(
        LoadCommand(server->Port(), 300, "--heartbeat 0.5 --duration 2 --report " + report));
    ASSERT_EQ(run.exitStatus, 0) << run.stderrText;
    EXPECT_EQ(run.stderrText.find("load test key"), std::string::npos);

    const auto r = loadtest::ReadReportFile(report);
    ASSERT_TRUE(r);
    // Frames can still be on their way through the socket after the program exits. A snapshot
    // taken without this wait could fall short of the report, and the equalities below would fail
    // now and then.
    ASSERT_TRUE(
        loadtest::WaitFor(*server, [&](const auto &s) { return s.frames == r->framesSent; }));
    const refserver::CountsSnapshot s = server->Counts().Snapshot();
    EXPECT_EQ(r->targetTerminals, 300u);
    EXPECT_EQ(r->connectedTerminals, 300u);
    // With a heartbeat every half second over two seconds, 300 terminals send many frames but must
    // log in once each, so any reconnect would push this past 300.
    EXPECT_EQ(s.logins, 300u);
    EXPECT_EQ(s.framesBeforeLogin, 0u);
    EXPECT_EQ(r->framesReceived, s.replies);
    EXPECT_EQ(r->bytesSent, s.bytesReceived);
    EXPECT_EQ(r->errors.Total(), 0u);
    EXPECT_EQ(loadtest::ReadTextFile(report).find("load test key"), std::string::npos);

    // The html command writes the page to standard output, so the shell's redirection makes the
    // file.
    ASSERT_EQ(loadtest::RunShell(kLoad + " html " + report + " > " + page).exitStatus, 0);
    pugi::xml_document doc;
    // The page is loaded as XML, which is stricter than a browser: an unclosed tag or a bad
    // attribute makes the parse fail.
    const pugi::xml_parse_result parsed = doc.load_file(page.c_str());
    EXPECT_TRUE(parsed) << parsed.description();
    EXPECT_EQ(doc.select_nodes("//svg").size(), 2u);
    std::remove(report.c_str());
    std::remove(page.c_str());
}

// Plays the same 100 terminals once in one process and once in three shards, then holds the merged
// report against both the single run and the server.
TEST(LoadCommand, ShardProcessesTogetherPlayTheTerminalsOfOneProcess)
{
    // Two servers, so that neither run's logins or frames are counted with the other's.
    const auto whole = loadtest::StartServer(), sharded = loadtest::StartServer();
    ASSERT_TRUE(whole && sharded);
    constexpr std::size_t kTerminals = 100;
    const std::string oneReport = TempPath("one.json");
    ASSERT_EQ(loadtest::RunShell(LoadCommand(whole->Port(), kTerminals,
                                     "--heartbeat 0.2 --duration 1 --report " + oneReport))
                  .exitStatus,
        0);

    // Three shards at once, as three pods of an Indexed Job would run; the last takes its index
    // from JOB_COMPLETION_INDEX.
    std::string shards;
    std::vector<std::string> reports;
    // Shards 0 and 1 are given as "0/3" and "1/3". The last is given as "/3" with the index left
    // out, which the program must fill in from the environment. The trailing & puts each in the
    // background, so they overlap.
    for (int i = 0; i < 3; ++i) {
        reports.push_back(TempPath("shard" + std::to_string(i) + ".json"));
        const std::string shard = i == 2 ? "JOB_COMPLETION_INDEX=2 " : "";
        const std::string option = i == 2 ? "--shard /3" : "--shard " + std::to_string(i) + "/3";
        shards += shard
            + LoadCommand(sharded->Port(), kTerminals,
                option + " --heartbeat 0.2 --duration 1 --report " + reports.back())
            + " & ";
    }
    // The shell stays until all its background shards have ended, so their reports are finished
    // before the merge reads them.
    ASSERT_EQ(loadtest::RunShell(shards + "wait").exitStatus, 0);
    const std::string merged = TempPath("merged.json");
    ASSERT_EQ(loadtest::RunShell(kLoad + " merge " + reports[0] + " " + reports[1] + " "
                  + reports[2] + " --report " + merged)
                  .exitStatus,
        0);

    const auto one = loadtest::ReadReportFile(oneReport), sum = loadtest::ReadReportFile(merged);
    ASSERT_TRUE(one && sum);
    EXPECT_EQ(loadtest::LoggedIn(*sharded), loadtest::Range(kFirstImei, kTerminals));
    EXPECT_EQ(loadtest::LoggedIn(*sharded), loadtest::LoggedIn(*whole));
    // The comparisons above are of sets, which hide repeats; a terminal played by two shards would
    // show only in its count here.
    for (const auto &[imei, logins] : sharded->Counts().LoginsByImei())
        EXPECT_EQ(logins, 1u) << imei; // each terminal in exactly one shard
    EXPECT_EQ(sum->targetTerminals, one->targetTerminals);
    EXPECT_EQ(sum->connectedTerminals, one->connectedTerminals);
    EXPECT_EQ(sum->shard.indexes, (std::vector<std::uint32_t> {0, 1, 2}));
    // The merged report's frame count is the sum over the shards, so it is the figure the shared
    // server must reach before its replies are compared.
    ASSERT_TRUE(
        loadtest::WaitFor(*sharded, [&](const auto &s) { return s.frames == sum->framesSent; }));
    EXPECT_EQ(sum->framesReceived, sharded->Counts().Snapshot().replies);

    // A shard given twice, alone or inside a merged report, would double its terminals' counts.
    for (const std::string &twice : {reports[1] + " " + reports[1], merged + " " + reports[2]}) {
        SCOPED_TRACE(twice);
        const loadtest::ProcessResult refused = loadtest::RunShell(kLoad + " merge " + twice);
        EXPECT_EQ(refused.exitStatus, 2);
        EXPECT_NE(refused.stderrText.find("both played IMEIs"), std::string::npos)
            << refused.stderrText;
    }
    for (const std::string &path : reports)
        std::remove(path.c_str());
    std::remove(oneReport.c_str());
    std::remove(merged.c_str());
}

// The need is worked out from the terminal count, 264 descriptors for 200 terminals, and compared
// with the limit before any socket is opened to the server.
TEST(LoadCommand, RefusesARunThatDoesNotFitTheDescriptorLimitBeforeConnecting)
{
    const auto server = loadtest::StartServer();
    ASSERT_TRUE(server);
    struct Case
    {
        const char *limit, *extra, *message;
    };
    // The shell lowers both limits, so raising the soft one to the hard one cannot help. A run
    // split by hand keeps its split; one whose limit leaves nothing for terminals cannot be split.
    const Case cases[] = {
        {"100", "--shard 0/1",
            "200 terminals need 264 file descriptors, but the limit is 100 (hard limit 100)"},
        {"60", "", "200 terminals need 264 file descriptors, but the limit is 60 (hard limit 60)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.limit);
        // ulimit changes only the shell that runs it and that shell's children, so the test
        // process and its server keep their own limit. It must come before the program in the same
        // command line to have any effect on it.
        const loadtest::ProcessResult run = loadtest::RunShell(std::string("ulimit -n ") + c.limit
            + " && " + LoadCommand(server->Port(), 200, std::string("--duration 5 ") + c.extra));
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_NE(run.stderrText.find(c.message), std::string::npos) << run.stderrText;
    }
    // Checked once after both rows: the server counts over its whole life, so a connection made by
    // either run would show.
    EXPECT_EQ(server->Counts().Snapshot().connections, 0u);
}

// The run is interrupted while traffic flows, and must then exit with 0 and account for every
// frame and reply.
TEST(LoadCommand, CtrlCStopsCleanlyAndStillWritesTheReport)
{
    const auto server = loadtest::StartServer();
    ASSERT_TRUE(server);
    const std::string report = TempPath("interrupted.json");
    // env execs the program: the signal reaches brelvane-load itself.
    loadtest::BackgroundProcess load({"/usr/bin/env", "BRELVANE_KEY=load test key", kLoad, "--port",
        std::to_string(server->Port()), "--terminals", "50", "--imei-start",
        std::to_string(kFirstImei), "--heartbeat", "0.1", "--report", report});
    // The signal waits for all 50 logins and more than 100 frames, so that it lands in a running
    // load and not during start-up, when the counts below could not hold.
    ASSERT_TRUE(
        loadtest::WaitFor(*server, [](const auto &s) { return s.logins == 50 && s.frames > 100; }));
    load.Signal(SIGINT);
    // Waiting for the exit comes before reading the report, which may not be complete until then.
    ASSERT_EQ(load.Wait(), 0);

    const auto r = loadtest::ReadReportFile(report);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->connectedTerminals, 50u);
    ASSERT_TRUE(
        loadtest::WaitFor(*server, [&](const auto &s) { return s.frames == r->framesSent; }));
    EXPECT_EQ(r->framesReceived, server->Counts().Snapshot().replies);
    EXPECT_EQ(r->errors.Total(), 0u);
    std::remove(report.c_str());
}

// Established connections to port on this machine, by local address, as /proc/net/tcp lists them.
std::map<std::string, int> ConnectionsByLocalAddress(std::uint16_t port)
{
    std::map<std::string, int> byAddress;
    std::istringstream table(loadtest::ReadTextFile("/proc/net/tcp"));
    std::string line;
    std::getline(table, line); // the heading
    // Four hexadecimal digits and the closing zero fit, as a 16-bit port is at most FFFF. The text
    // must be upper case and padded to match the table: port 8080 becomes 1F90, port 80 becomes
    // 0050.
    char remotePort[8];
    (void)std::snprintf(remotePort, sizeof remotePort, "%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        // State 01 is an established connection. On loopback both ends of a connection are listed;
        // asking for the port on the remote side picks the client's end, so each connection counts
        // once and under its source address.
        if (state == "01" && remote.substr(remote.find(':') + 1) == remotePort) {
            const unsigned long raw = std::stoul(local.substr(0, local.find(':')), nullptr, 16);
            // The kernel prints the address as a number in the machine's byte order.
            const std::array<unsigned long, 4> bytes
                = {raw & 0xFFU, (raw >> 8U) & 0xFFU, (raw >> 16U) & 0xFFU, raw >> 24U};
            ++byAddress[std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "."
                + std::to_string(bytes[2]) + "." + std::to_string(bytes[3])];
        }
    }
    return byAddress;
}

// Two addresses for 40 terminals must give 20 connections each, as seen in the system's own table
// and not in the program's report.
TEST(LoadCommand, SourceAddressRangeSpreadsTheTerminalsEvenly)
{
    const auto server = loadtest::StartServer();
    ASSERT_TRUE(server);
    const std::string report = TempPath("sources.json");
    loadtest::BackgroundProcess load({"/usr/bin/env", "BRELVANE_KEY=load test key", kLoad, "--port",
        std::to_string(server->Port()), "--terminals", "40", "--imei-start",
        std::to_string(kFirstImei), "--heartbeat", "0.5", "--source-addresses",
        "127.0.0.2-127.0.0.3", "--report", report});
    // The table has to be read after the last login and before the signal: earlier some
    // connections are not yet made, and later they are closing and no longer in the established
    // state.
    ASSERT_TRUE(loadtest::WaitFor(*server, [](const auto &s) { return s.logins == 40; }));
    // Whole maps are compared, so a connection from an address outside the range fails the test
    // too.
    const std::map<std::string, int> expected = {{"127.0.0.2", 20}, {"127.0.0.3", 20}};
    EXPECT_EQ(ConnectionsByLocalAddress(server->Port()), expected);
    load.Signal(SIGINT);
    ASSERT_EQ(load.Wait(), 0);
    const auto r = loadtest::ReadReportFile(report);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->connectedTerminals, 40u);
    EXPECT_EQ(r->errors.Total(), 0u);
    std::remove(report.c_str());
}

// Against a server that never answers, the first Ctrl+C awaits the replies still owed (here up to
// a minute's reply timeout); a second one ends the run at once with exit 130, and the summary and
// the report are still written.
TEST(LoadCommand, ASecondCtrlCEndsAtOnceWithExit130AndStillWritesTheReport)
{
    refserver::ServerConfig config;
    // The server still counts logins and frames but sends nothing back, so replies stay owed and
    // the first signal cannot finish the run quickly.
    config.reply = false;
    const auto server = loadtest::StartServer(config);
    ASSERT_TRUE(server);
    const std::string report = TempPath("forced.json");
    const std::string err = TempPath("forced.err");
    // exec: the signals reach brelvane-load itself; its stderr goes to a file the test reads.
    loadtest::BackgroundProcess load({"/bin/sh", "-c",
        "exec env 'BRELVANE_KEY=load test key' " + kLoad + " --port "
            + std::to_string(server->Port()) + " --terminals 5 --imei-start "
            + std::to_string(kFirstImei) + " --heartbeat 0.05 --reply-timeout 60 --report " + report
            + " 2> " + err});
    ASSERT_TRUE(
        loadtest::WaitFor(*server, [](const auto &s) { return s.logins == 5 && s.frames > 10; }));
    load.Signal(SIGINT);
    const auto deadline = std::chrono::steady_clock::now() + loadtest::kWait;
    // The second signal must wait until the first has been acted on, because two pending signals
    // of the same kind can merge into one. The message in stderr is the proof, and the deadline
    // keeps a silent program from hanging the test.
    while (loadtest::ReadTextFile(err).find("stopping") == std::string::npos
        && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Read again after the loop, which also ends on the deadline; without the message the test
    // stops here.
    ASSERT_NE(loadtest::ReadTextFile(err).find("Ctrl+C again stops at once"), std::string::npos);
    load.Signal(SIGINT);
    // Without the second signal the run would wait out its stop bound (15 s) first.
    ASSERT_EQ(load.Wait(std::chrono::seconds(10)), 130);

    const std::string text = loadtest::ReadTextFile(err);
    // Connected and logged in part ways here: the five connections stand, but a terminal counts as
    // logged in only once the server has answered, which it never does.
    EXPECT_NE(text.find("5/5 connected at the end, 0 logged in"), std::string::npos) << text;
    const auto r = loadtest::ReadReportFile(report);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->connectedTerminals, 5u);
    EXPECT_EQ(r->loggedInTerminals, 0u);
    EXPECT_EQ(r->framesReceived, 0u);
    std::remove(report.c_str());
    std::remove(err.c_str());
}

// A fleet file in place of --terminals and --imei-start: every group's terminals log in, with their
// own IMEIs, and the report covers exactly their ranges.
TEST(LoadCommand, AFleetFilePlaysEachGroupsTerminals)
{
    const auto server = loadtest::StartServer();
    ASSERT_TRUE(server);
    const std::string fleet = TempPath("fleet.json"), report = TempPath("fleet-report.json");
    {
        // The temporary stream closes with the statement, so the file is complete before the
        // program starts. The IMEIs written here must stay equal to kFirstImei and kFirstImei +
        // 5000, from which the expected ranges are built.
        std::ofstream(fleet) << R"({"groups": [
            {"name": "parked", "count": 30, "imei_start": "860000000000000", "heartbeat": 0.5},
            {"name": "slow", "count": 10, "imei_start": "860000000005000", "heartbeat": 0.2,
             "link": {"rate": 2000, "delay_ms": 50, "jitter_ms": 20}}]})";
    }
    const loadtest::ProcessResult run = loadtest::RunShell("BRELVANE_KEY='load test key' " + kLoad
        + " --port " + std::to_string(server->Port()) + " --fleet " + fleet
        + " --duration 1.5 --report " + report);
    ASSERT_EQ(run.exitStatus, 0) << run.stderrText;
    const auto r = loadtest::ReadReportFile(report);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->targetTerminals, 40u);
    EXPECT_EQ(r->loggedInTerminals, 40u);
    using Ranges = std::vector<std::pair<std::int64_t, std::int64_t>>;
    // Both ends of a range belong to it: 30 terminals end at the first IMEI plus 29, and ten from
    // 5000 end at 5009. The gap between the groups must not be covered.
    EXPECT_EQ(r->shard.imeiRanges,
        (Ranges {{kFirstImei, kFirstImei + 29}, {kFirstImei + 5000, kFirstImei + 5009}}));
    std::set<std::int64_t> expected = loadtest::Range(kFirstImei, 30);
    expected.merge(loadtest::Range(kFirstImei + 5000, 10));
    EXPECT_EQ(loadtest::LoggedIn(*server), expected);
    std::remove(fleet.c_str());
    std::remove(report.c_str());
}

// No server is started, as each command line must be turned down for its options alone, with
// status 2 and a message that names the trouble.
TEST(LoadCommand, RefusesBadOptionsWithExitTwo)
{
    struct Case
    {
        const char *options;
        // A piece of the message, found anywhere in stderr, so a row can fix just the part that
        // matters, such as the option's name.
        const char *message;
    };
    // Several rows sit exactly on an edge: shard 3 of 3 fails because indexes run from 0 to 2, and
    // a storm at 10 fails in a run of 10 seconds because it must come before the end.
    const Case cases[] = {
        {"--port 1 --terminals 5 --imei-start 1", "a key is needed"},
        {"--port 1 --terminals 5 --imei-start 1 --key k --shard 3/3", "index 3 is not below"},
        {"--port 1 --terminals 5 --imei-start 0 --key k", "--imei-start"},
        {"--port 1 --terminals 5 --imei-start 1 --key k --position-every 1", "go together"},
        {"--port 1 --terminals 5 --imei-start 1 --key k --source-addresses 127.0.0.2,x",
            "x is not an IPv4 address"},
        {"--terminals 5 --imei-start 1 --key k", "--port is required"},
        {"merge /nonexistent.json", "/nonexistent.json: cannot be opened"},
        {"--port 1 --terminals 5 --imei-start 1 --key-file /tmp", "--key-file: /tmp: is a folder"},
        {"--port 1 --terminals 5 --imei-start 1 --keys /tmp", "--keys: /tmp: is a folder"},
        {"--port 1 --terminals 5 --imei-start 1 --key k --source-addresses 127.0.0.3-127.0.0.2",
            "--source-addresses: 127.0.0.3-127.0.0.2 ends before it starts"},
        // Whatever this system's ephemeral range, a hundred million terminals outgrow one address.
        {"--port 1 --terminals 100000000 --imei-start 1 --key k --source-addresses 127.0.0.2",
            "--source-addresses: 100000000 terminals need "},
        {"--port 1 --terminals 100000000 --imei-start 1 --key k",
            "; give them with --source-addresses, e.g. 127.0.0.2-127.0.0.255"},
        {"--port 1 --terminals 5 --imei-start 1 --key k --storm-share 0.5",
            "--storm-share needs "
            "--storm-at"},
        {"--port 1 --terminals 5 --imei-start 1 --key k --storm-at 5 --storm-share 0",
            "--storm-share must be > 0"},
        {"--port 1 --terminals 5 --imei-start 1 --key k --storm-at 5 --storm-share 1.5",
            "--storm-share must be at most 1"},
        {"--port 1 --terminals 5 --imei-start 1 --key k --storm-at 0", "--storm-at must be > 0"},
        {"--port 1 --terminals 5 --imei-start 1 --key k --storm-at 10 --duration 10",
            "--storm-at must be before the end of --duration"},
        {"--port 1 --terminals 5 --imei-start 1 --key k --offline-buffer 1001",
            "--offline-buffer must be at most 1000"},
        {"--port 1 --terminals 5 --imei-start 1 --key k --link-rate 0", "--link-rate must be > 0"},
        {"--port 1 --terminals 5 --imei-start 1 --key k --link-delay 1.5",
            "--link-delay must be a whole number"},
        {"--port 1 --terminals 5 --imei-start 1 --key k --link-jitter 20",
            "--link-jitter needs --link-delay"},
        {"--port 1 --fleet /nonexistent.json --key k", "--fleet: /nonexistent.json: "},
        {"--port 1 --fleet /nonexistent.json --terminals 5 --key k",
            "--terminals goes without --fleet"},
        {"--port 1 --imei-start 1 --key k", "--terminals is required"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        // The key variable is taken out of the environment, or a key set on the developer's
        // machine would satisfy the first row, which expects to be told that one is needed.
        const loadtest::ProcessResult run
            = loadtest::RunShell("env -u BRELVANE_KEY " + kLoad + " " + c.options);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_NE(run.stderrText.find(c.message), std::string::npos) << run.stderrText;
    }
}

} // namespace
