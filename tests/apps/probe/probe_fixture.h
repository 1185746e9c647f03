// What the probe's tests share: short waits and paces, so that a whole run takes a second or two,
// and a run of chosen scenarios with the canary against a server on loopback.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/probe/probe_run.h"
#include "protocol/key_text.h"

namespace probetest {

inline protocol::KeyText TestKey()
{
    protocol::KeyText key {};
    key.fill('7'); // any 32 bytes: the tests build frames with the key text directly
    return key;
}

// Waits only bound a hang: a reply on loopback takes well under a millisecond, but a loaded
// machine under a sanitizer may pause the server for a good part of a second.
inline probe::ProbeSettings ShortSettings(std::uint16_t port)
{
    probe::ProbeSettings s;
    s.link.port = port;
    s.link.key = TestKey();
    s.link.connectTimeout = session::Seconds(5);
    s.link.writeTimeout = session::Seconds(5);
    s.replyTimeout = session::Seconds(2);
    s.byteDelay = session::Seconds(0.002);
    s.idleLimit = session::Seconds(0.5);
    s.churnPerSecond = 40;
    s.churnFor = session::Seconds(0.25);
    return s;
}

inline probe::ScenarioRun RunNamed(
    const probe::ProbeSettings &settings, const std::vector<std::string> &names)
{
    std::string error;
    const auto scenarios = probe::SelectScenarios(names, {}, error);
    EXPECT_TRUE(error.empty()) << error;
    probe::Canary canary(settings);
    std::string why;
    EXPECT_EQ(canary.Start(why), probe::CanaryStart::Answered) << why;
    probe::ProbeReporter quiet;
    return probe::RunScenarios(settings, scenarios, canary, quiet);
}

inline const probe::ScenarioResult *Find(const probe::ScenarioRun &run, const std::string &name)
{
    for (const auto &result : run.results) {
        if (name == result.scenario->name)
            return &result;
    }
    return nullptr;
}

} // namespace probetest
