// Runs a load plan: one io_context per thread, the terminals spread over them in turn and started
// at the ramp's pace, one sample a second for the series and the status line, and a clean stop
// (every terminal closed and reported) at the end of the duration, on a signal, or on request.
#pragma once

#include <atomic>
#include <functional>

#include "apps/load/report/load_report.h"
#include "apps/load/runner/load_plan.h"
#include "apps/load/runner/load_stats.h"

namespace loadrun {

// What the status line shows, once a second.
struct LiveStatus
{
    std::uint64_t target = 0;
    std::int64_t connected = 0;
    std::uint64_t sentPerSecond = 0;
    std::uint64_t receivedPerSecond = 0;
    std::uint64_t errors = 0; // since the start
    std::uint64_t rttP50Micros = 0; // of the last second
    std::uint64_t rttP99Micros = 0;
    std::uint64_t late = 0; // replies after their reply timeout, since the start
    std::int64_t loggedIn = 0; // connected with the login answered
};

struct RunResult
{
    loadreport::Report report;
    StatsTotals totals; // with what the report leaves out (heartbeat lateness)
    bool forced = false; // a second signal ended the run without waiting for the terminals
};

class LoadRun
{
public:
    explicit LoadRun(const LoadPlan &plan) : m_plan(plan) { }

    // Blocks until the run ends. onSecond is called on the calling thread once a second.
    RunResult Run(const std::function<void(const LiveStatus &)> &onSecond = {});

    // Safe from any thread: ends the run as the duration's end would.
    void RequestStop() { m_stopRequested.store(true); }

    // Called on the calling thread of Run at the first SIGINT or SIGTERM (with stopOnSignals);
    // a second one ends the run at once.
    std::function<void()> onStopSignal;

private:
    const LoadPlan &m_plan;
    std::atomic<bool> m_stopRequested {false};
};

} // namespace loadrun
