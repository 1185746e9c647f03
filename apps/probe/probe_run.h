// A probe run: the canary logs in, the chosen scenarios run one after another each on fresh
// connections, and the canary is asked after each; the verdicts and the exit status come out.
#pragma once

#include <string>
#include <vector>

#include "apps/invocation/exit_status.h"
#include "apps/probe/canary.h"
#include "apps/probe/scenario.h"

namespace probe {

inline constexpr int kExitOk = invocation::kExitOk;
// A must failed (a scenario's or the canary's), or fuzzing silenced the canary.
inline constexpr int kExitFindings = 1;
inline constexpr int kExitBadInput = invocation::kExitBadInput;
inline constexpr int kExitUnreachable = invocation::kExitUnreachable;

struct ScenarioResult
{
    const Scenario *scenario = nullptr;
    Outcome outcome; // a canary found silent afterwards makes it a fail
    Duration took {};
    CanaryCheck canary;
};

// What the run says as it goes; the table, the JSON lines and the JUnit file are each one.
class ProbeReporter
{
public:
    virtual ~ProbeReporter() = default;
    virtual void OnCanaryStart(CanaryStart, const std::string &) { }
    virtual void OnScenario(const ScenarioResult &) { }
    virtual void OnNote(const std::string &) { }
};

// The scenarios named by only (all when empty) less those in skip, in the run's order; an unknown
// name is an error that names it.
std::vector<const Scenario *> SelectScenarios(
    const std::vector<std::string> &only, const std::vector<std::string> &skip, std::string &error);

struct ScenarioRun
{
    std::vector<ScenarioResult> results;
    int exitCode = kExitOk;
    std::string stopped; // why the run could not start, when it did not
};

ScenarioRun RunScenarios(const ProbeSettings &settings,
    const std::vector<const Scenario *> &scenarios, Canary &canary, ProbeReporter &reporter);

// Every reporter at once.
class ReporterList : public ProbeReporter
{
public:
    void Add(ProbeReporter &reporter) { m_reporters.push_back(&reporter); }
    void OnCanaryStart(CanaryStart start, const std::string &why) override
    {
        for (auto *r : m_reporters)
            r->OnCanaryStart(start, why);
    }
    void OnScenario(const ScenarioResult &result) override
    {
        for (auto *r : m_reporters)
            r->OnScenario(result);
    }
    void OnNote(const std::string &note) override
    {
        for (auto *r : m_reporters)
            r->OnNote(note);
    }

private:
    std::vector<ProbeReporter *> m_reporters;
};

} // namespace probe
