/*
 * Collects a load thread's measurements and hands them out under one lock. TakeSecond empties the
 * current second as it reads it, so it suits one reader, while Totals copies the running sums and
 * leaves them untouched.
 */
#include "apps/load/runner/load_stats.h"

#include <utility>

namespace loadrun {

// A counter added to StatsTotals must be summed here too, or it vanishes from merged results.
void StatsTotals::Add(const StatsTotals &o)
{
    framesSent += o.framesSent;
    framesReceived += o.framesReceived;
    bytesSent += o.bytesSent;
    bytesReceived += o.bytesReceived;
    reconnects += o.reconnects;
    framesDropped += o.framesDropped;
    offline.buffered += o.offline.buffered;
    offline.uploaded += o.offline.uploaded;
    offline.dropped += o.offline.dropped;
    outages += o.outages;
    errors.refused += o.errors.refused;
    errors.reset += o.errors.reset;
    errors.connectTimeout += o.errors.connectTimeout;
    errors.replyTimeout += o.errors.replyTimeout;
    errors.badCheck += o.errors.badCheck;
    connectMicros.Add(o.connectMicros);
    rttMicros.Add(o.rttMicros);
    lateRttMicros.Add(o.lateRttMicros);
    heartbeatLatenessMicros.Add(o.heartbeatLatenessMicros);
    storm.affected += o.storm.affected;
    storm.refused += o.storm.refused;
    storm.connectTimeouts += o.storm.connectTimeouts;
    storm.recoveryMicros.Add(o.storm.recoveryMicros);
}

SecondTotals LoadStats::TakeSecond()
{
    SecondTotals taken;
    const std::lock_guard lock(m_mutex);
    // Swapping with a fresh object reads and resets in one step, so no update falls between two
    // seconds.
    std::swap(taken, m_second);
    return taken;
}

StatsTotals LoadStats::Totals() const
{
    const std::lock_guard lock(m_mutex);
    return m_totals;
}

} // namespace loadrun
