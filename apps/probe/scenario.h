// A scenario: a name, the one line that says what it asks of the server, and the steps that ask
// it. Its verdict is pass or fail for what a server must do, observed (with what happened) for
// what the protocol leaves open; the canary's answer afterwards is judged by the run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "apps/probe/probe_settings.h"

namespace probe {

enum class Verdict
{
    Pass,
    Fail,
    Observed
};

const char *VerdictName(Verdict verdict);

struct Outcome
{
    Verdict verdict = Verdict::Pass;
    std::string detail;
};

class ScenarioContext
{
public:
    explicit ScenarioContext(const ProbeSettings &settings) : m_settings(settings) { }
    const ProbeSettings &Settings() const { return m_settings; }
    const protocol::KeyText &Key() const { return m_settings.link.key; }
    // A fresh connection; null with the reason in why.
    std::unique_ptr<Link> Open(std::string &why) const;

private:
    const ProbeSettings &m_settings;
};

struct Scenario
{
    const char *name;
    const char *purpose;
    Outcome (*run)(ScenarioContext &);
};

// Every scenario, in the order a run takes them.
const std::vector<Scenario> &Scenarios();

// "0.4 ms", "12 ms", "1.2 s": a duration as the table and details show it.
std::string FormatDuration(Duration duration);

} // namespace probe
