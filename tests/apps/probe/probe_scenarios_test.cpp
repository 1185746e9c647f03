// The scenarios judged against real servers on loopback: the reference server passes every must
// and survives everything, and each small faulty server fails the scenario meant to catch its
// fault, while the same server without the fault passes it.
#include <gtest/gtest.h>

#include "apps/server/reference_server.h"
#include "faulty_server.h"
#include "probe_fixture.h"

namespace probetest {
namespace {

using probe::Verdict;

bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

TEST(ProbeScenarios, ReferenceServerPassesEveryMustAndSurvivesEveryScenario)
{
    refserver::ServerConfig config;
    config.defaultKeyText = TestKey();
    config.idleTimeout = std::chrono::milliseconds(200);
    std::string error;
    auto server = refserver::ReferenceServer::Listen(config, error);
    ASSERT_TRUE(server) << error;
    server->Start();

    std::vector<std::string> all;
    for (const auto &scenario : probe::Scenarios())
        all.emplace_back(scenario.name);
    const probe::ScenarioRun run = RunNamed(ShortSettings(server->Port()), all);
    ASSERT_EQ(run.results.size(), probe::Scenarios().size());
    for (const auto &result : run.results) {
        SCOPED_TRACE(std::string(result.scenario->name) + ": " + result.outcome.detail);
        EXPECT_NE(result.outcome.verdict, Verdict::Fail);
        EXPECT_TRUE(result.canary.alive);
    }
    EXPECT_EQ(run.exitCode, probe::kExitOk);
    for (const char *must : {"baseline", "slow-link", "split", "burst"})
        EXPECT_EQ(Find(run, must)->outcome.verdict, Verdict::Pass) << must;
    // What it does where the protocol leaves it open is said, not judged.
    EXPECT_TRUE(Contains(Find(run, "length-1000")->outcome.detail, "closed by the server after"))
        << Find(run, "length-1000")->outcome.detail;
    EXPECT_TRUE(Contains(Find(run, "idle")->outcome.detail, "closed by the server after"));
    EXPECT_TRUE(Contains(Find(run, "length-ffffffff")->outcome.detail, "answered with 0x83"));
    EXPECT_TRUE(Contains(Find(run, "half-close")->outcome.detail, "answered with 0x83"));
    server->Stop();
    server->Join();
}

TEST(ProbeScenarios, EachFaultIsCaughtByItsScenario)
{
    struct Case
    {
        Fault fault;
        const char *scenario;
        const char *said; // in the failing verdict's detail
    };
    const Case cases[] = {
        {Fault::CloseOnSplitFrame, "split", ": no reply, closed by the server"},
        {Fault::CloseOnSplitFrame, "slow-link", "closed by the server"},
        {Fault::TrustsLength, "length-ffffffff", "canary unanswered afterwards"},
        {Fault::SilentAfterJunk, "junk-before-frame", "canary unanswered afterwards"},
        {Fault::WrongCheck, "baseline", "login: reply 0x81 has a wrong check"},
        {Fault::BurstOutOfOrder, "burst", "out of order: reply 1 answers position"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scenario);
        const FaultyServer faulty(c.fault, TestKey());
        // Long enough for the halves of a split to reach a busy server in two reads.
        auto settings = ShortSettings(faulty.Port());
        settings.byteDelay = session::Seconds(0.02);
        const probe::ScenarioRun caught = RunNamed(settings, {c.scenario});
        ASSERT_EQ(caught.results.size(), 1U);
        EXPECT_EQ(caught.results[0].outcome.verdict, Verdict::Fail);
        EXPECT_TRUE(Contains(caught.results[0].outcome.detail, c.said))
            << caught.results[0].outcome.detail;
        EXPECT_EQ(caught.exitCode, probe::kExitFindings);

        // The same server without its fault passes: the scenario sees the fault, not the server.
        const FaultyServer sound(Fault::None, TestKey());
        settings.link.port = sound.Port();
        const probe::ScenarioRun passed = RunNamed(settings, {c.scenario});
        ASSERT_EQ(passed.results.size(), 1U);
        EXPECT_NE(passed.results[0].outcome.verdict, Verdict::Fail)
            << passed.results[0].outcome.detail;
    }
}

TEST(ProbeScenarios, SelectionKeepsTheRunsOrderAndRefusesUnknownNamesWithoutShowingThem)
{
    std::string error;
    auto chosen = probe::SelectScenarios({"burst", "baseline"}, {}, error);
    ASSERT_EQ(chosen.size(), 2U);
    EXPECT_STREQ(chosen[0]->name, "baseline");
    EXPECT_STREQ(chosen[1]->name, "burst");

    chosen = probe::SelectScenarios({}, {"churn", "idle"}, error);
    EXPECT_EQ(chosen.size(), probe::Scenarios().size() - 2);
    EXPECT_TRUE(error.empty());

    for (const bool inOnly : {true, false}) {
        error.clear();
        chosen = probe::SelectScenarios(
            inOnly ? std::vector<std::string> {"Sesame42"} : std::vector<std::string> {},
            inOnly ? std::vector<std::string> {} : std::vector<std::string> {"Sesame42"}, error);
        EXPECT_TRUE(chosen.empty());
        EXPECT_TRUE(Contains(error, inOnly ? "--only" : "--skip")) << error;
        EXPECT_FALSE(Contains(error, "Sesame42")) << error;
    }
}

} // namespace
} // namespace probetest
