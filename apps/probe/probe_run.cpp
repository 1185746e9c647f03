#include "apps/probe/probe_run.h"

#include <algorithm>

namespace probe {

std::vector<const Scenario *> SelectScenarios(
    const std::vector<std::string> &only, const std::vector<std::string> &skip, std::string &error)
{
    const auto &all = Scenarios();
    for (const auto *names : {&only, &skip}) {
        for (const auto &name : *names) {
            if (std::none_of(
                    all.begin(), all.end(), [&](const Scenario &s) { return name == s.name; })) {
                // The word itself is not shown: a misplaced key must not reach the terminal.
                error = std::string(names == &only ? "--only" : "--skip")
                    + ": a name that is no scenario's (--list shows them)";
                return {};
            }
        }
    }
    std::vector<const Scenario *> chosen;
    for (const auto &scenario : all) {
        const auto named = [&](const std::vector<std::string> &list) {
            return std::find(list.begin(), list.end(), scenario.name) != list.end();
        };
        if ((only.empty() || named(only)) && !named(skip))
            chosen.push_back(&scenario);
    }
    return chosen;
}

ScenarioRun RunScenarios(const ProbeSettings &settings,
    const std::vector<const Scenario *> &scenarios, Canary &canary, ProbeReporter &reporter)
{
    ScenarioRun run;
    ScenarioContext context(settings);
    for (const Scenario *scenario : scenarios) {
        ScenarioResult result;
        result.scenario = scenario;
        const auto start = Clock::now();
        result.outcome = scenario->run(context);
        result.took = Clock::now() - start;
        result.canary = canary.Check();
        if (!result.canary.alive) {
            result.outcome.verdict = Verdict::Fail;
            result.outcome.detail += (result.outcome.detail.empty() ? "" : "; ")
                + std::string("canary unanswered afterwards: ") + result.canary.detail;
        }
        if (result.outcome.verdict == Verdict::Fail)
            run.exitCode = kExitFindings;
        reporter.OnScenario(result);
        run.results.push_back(std::move(result));
    }
    return run;
}

} // namespace probe
