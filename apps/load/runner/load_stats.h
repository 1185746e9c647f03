// What the terminals of one event-loop thread measured, kept by that thread and read once a
// second by the thread that writes the status line and the report. A mutex, not atomics: the
// reader takes a whole second's histogram at once, and an uncontended lock costs less than the
// histogram update beside it.
#pragma once

#include <cstdint>
#include <mutex>

#include "apps/load/report/load_report.h"

namespace loadrun {

// Counts and histograms since the start; second holds what happened since the last TakeSecond.
struct StatsTotals
{
    std::uint64_t framesSent = 0;
    std::uint64_t framesReceived = 0;
    std::uint64_t bytesSent = 0;
    std::uint64_t bytesReceived = 0;
    std::uint64_t reconnects = 0;
    std::uint64_t framesDropped = 0; // not queued behind a write that did not complete
    loadreport::OfflineCounts offline;
    std::uint64_t outages = 0; // links dropped by a fleet group's outage pattern
    loadreport::ErrorCounts errors;
    loadreport::LogHistogram connectMicros;
    loadreport::LogHistogram rttMicros; // replies within the reply timeout
    loadreport::LogHistogram lateRttMicros; // replies to frames that had timed out
    loadreport::LogHistogram heartbeatLatenessMicros; // not in the report: for the benchmark
    loadreport::StormRecovery storm; // its time and share are the plan's, set by the run

    void Add(const StatsTotals &other);
};

struct SecondTotals
{
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
    std::uint64_t errors = 0;
    std::uint64_t late = 0; // replies to frames that had timed out
    loadreport::LogHistogram rttMicros;
};

class LoadStats
{
public:
    // Called by the event-loop thread: fn gets the totals and this second, under the lock.
    template <typename Fn> void Update(Fn &&fn)
    {
        const std::lock_guard lock(m_mutex);
        fn(m_totals, m_second);
    }

    // The second so far, which starts afresh.
    SecondTotals TakeSecond();
    StatsTotals Totals() const;

private:
    mutable std::mutex m_mutex;
    StatsTotals m_totals;
    SecondTotals m_second;
};

} // namespace loadrun
