// The probe's command end to end, without a process: the exit statuses a script branches on, the
// JSON lines and the JUnit file a CI reads, and the key in none of them.
#include <fstream>
#include <sstream>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apps/probe/probe_command.h"
#include "apps/server/reference_server.h"
#include "faulty_server.h"
#include "invocation_key.h"
#include "probe_fixture.h"
#include "tests/support/temporary_folder.h"

namespace probetest {
namespace {

const std::string kKeyWord = "Sesame42";

bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

probe::ProbeOptions Options(std::uint16_t port)
{
    probe::ProbeOptions o;
    o.port = port;
    o.imei = "860000000000001";
    o.key = kKeyWord;
    o.replyTimeout = 2;
    o.byteDelay = 0.002;
    o.idleLimit = 0.5;
    o.churnFor = 0.2;
    return o;
}

std::string ReadFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::uint16_t ClosedPort()
{
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, {asio::ip::address_v4::loopback(), 0});
    return acceptor.local_endpoint().port();
}

TEST(ProbeCommand, ExitStatusSaysWhatARunFound)
{
    const FaultyServer sound(Fault::None, KeyTextOf(kKeyWord));
    const FaultyServer wrong(Fault::WrongCheck, KeyTextOf(kKeyWord));
    struct Case
    {
        const char *name;
        probe::ProbeOptions options;
        int exit;
        const char *said; // on stderr
    };
    auto unreachable = Options(ClosedPort());
    auto passing = Options(sound.Port());
    passing.only = {"baseline", "burst"};
    auto failing = Options(wrong.Port());
    failing.only = {"baseline"};
    auto unknown = Options(sound.Port());
    unknown.only = {kKeyWord};
    auto sameImei = Options(sound.Port());
    sameImei.canaryImei = "860000000000001";
    auto badImei = Options(sound.Port());
    badImei.imei = "-5";
    auto badJunit = Options(sound.Port());
    badJunit.junit = "/nonexistent/folder/probe.xml";
    const Case cases[] = {
        {"unreachable", unreachable, 3, "cannot connect to 127.0.0.1:"},
        {"every must holds", passing, 0, ""},
        {"a must fails", failing, 1, ""},
        {"unknown scenario", unknown, 2, "--only: a name that is no scenario's"},
        {"canary as the terminal", sameImei, 2, "--canary-imei must differ from --imei"},
        {"no IMEI", badImei, 2, "--imei: "},
        {"unwritable JUnit", badJunit, 2, "--junit: cannot write"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out, err;
        EXPECT_EQ(probe::RunProbe(c.options, out, err), c.exit) << out.str() << err.str();
        EXPECT_TRUE(Contains(err.str(), c.said)) << err.str();
        EXPECT_FALSE(Contains(out.str() + err.str(), kKeyWord));
    }
}

TEST(ProbeCommand, JsonLinesAndJunitCarryEveryScenarioAndNeverTheKey)
{
    const FaultyServer wrong(Fault::WrongCheck, KeyTextOf(kKeyWord));
    const testsupport::TemporaryFolder folder;
    auto options = Options(wrong.Port());
    options.only = {"zero-imei", "baseline", "burst"}; // run in the run's order
    options.json = true;
    options.junit = (folder.Path() / "probe.xml").string();
    std::ostringstream out, err;
    EXPECT_EQ(probe::RunProbe(options, out, err), probe::kExitFindings) << err.str();

    std::vector<nlohmann::json> events;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);)
        events.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(events.size(), 5U) << out.str();
    EXPECT_EQ(events[0]["event"], "canary_start");
    EXPECT_EQ(events[0]["result"], "answered");
    EXPECT_EQ(events[1]["name"], "baseline");
    EXPECT_EQ(events[1]["verdict"], "fail");
    EXPECT_EQ(events[2]["name"], "burst");
    EXPECT_EQ(events[3]["name"], "zero-imei");
    EXPECT_EQ(events[3]["verdict"], "observed");
    EXPECT_TRUE(events[3]["canary_alive"].get<bool>());
    EXPECT_EQ(events[4]["event"], "summary");
    EXPECT_EQ(events[4]["fail"], 2);
    EXPECT_EQ(events[4]["exit"], 1);

    const std::string junit = ReadFile(*options.junit);
    EXPECT_TRUE(Contains(junit, "<testsuites name=\"brelvane-probe\" tests=\"3\" failures=\"2\""))
        << junit;
    EXPECT_TRUE(Contains(junit, "<testcase classname=\"brelvane-probe\" name=\"baseline\""));
    EXPECT_TRUE(Contains(junit, "<failure message=\"login: reply 0x81 has a wrong check\""))
        << junit;
    EXPECT_TRUE(Contains(junit, "<system-out>observed: login with IMEI 0:")) << junit;
    EXPECT_FALSE(Contains(out.str() + err.str() + junit, kKeyWord));
}

TEST(ProbeCommand, TheTableShowsEachScenarioWithItsVerdictAndTheSummary)
{
    refserver::ServerConfig config;
    config.defaultKeyText = KeyTextOf(kKeyWord);
    std::string error;
    auto server = refserver::ReferenceServer::Listen(config, error);
    ASSERT_TRUE(server) << error;
    server->Start();
    auto options = Options(server->Port());
    options.only = {"baseline", "wrong-check"};
    std::ostringstream out, err;
    EXPECT_EQ(probe::RunProbe(options, out, err), probe::kExitOk) << err.str();
    const std::string table = out.str();
    EXPECT_TRUE(Contains(table, "scenario             verdict      time  what happened")) << table;
    EXPECT_TRUE(Contains(table, "\nbaseline             pass     ")) << table;
    EXPECT_TRUE(Contains(table, "\nwrong-check          observed ")) << table;
    EXPECT_TRUE(Contains(table, "summary: 1 pass, 0 fail, 1 observed; exit 0")) << table;
    server->Stop();
    server->Join();
}

} // namespace
} // namespace probetest
