// The run's three outputs: a table for a person, JSON Lines for a script, and JUnit XML so that any
// CI shows each scenario as a test case. None of them ever holds the key: no text handed to them
// is built from it.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "apps/probe/probe_run.h"

namespace probe {

// The closing figures of a run, shown by every output.
struct RunTotals
{
    std::size_t pass = 0, fail = 0, observed = 0;
    int exitCode = kExitOk;
    std::optional<bool> fuzzSilenced; // set when fuzzing ran
};

RunTotals CountVerdicts(const std::vector<ScenarioResult> &results, int exitCode);

class TableReporter : public ProbeReporter
{
public:
    explicit TableReporter(std::ostream &out) : m_out(out) { }
    void OnCanaryStart(CanaryStart start, const std::string &why) override;
    void OnScenario(const ScenarioResult &result) override;
    void OnNote(const std::string &note) override;
    void Summary(const RunTotals &totals);

private:
    std::ostream &m_out;
    bool m_headed = false;
};

class JsonReporter : public ProbeReporter
{
public:
    explicit JsonReporter(std::ostream &out) : m_out(out) { }
    void OnCanaryStart(CanaryStart start, const std::string &why) override;
    void OnScenario(const ScenarioResult &result) override;
    void OnNote(const std::string &note) override;
    void Summary(const RunTotals &totals);

private:
    std::ostream &m_out;
};

// A test case of the JUnit file that is no scenario (the fuzzing run).
struct ExtraCase
{
    std::string name;
    bool failed = false;
    std::string detail;
    double seconds = 0;
};

// The JUnit XML of a run: one test case per scenario, a failure element for each fail, what was
// observed as the case's output.
std::string JunitXml(const std::vector<ScenarioResult> &results,
    const std::vector<ExtraCase> &extra, const std::string &target);

// The lines of --list: each scenario's name and purpose.
void WriteScenarioList(std::ostream &out);

} // namespace probe
