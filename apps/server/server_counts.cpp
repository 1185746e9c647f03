/*
 * Keeps plain counters as relaxed atomics, and the login counts behind a mutex, because a map
 * cannot be updated atomically. Snapshot copies the numbers out for a reader and LoginsByImei
 * copies the map; SummaryLine formats a snapshot without touching the live counters.
 */
#include "apps/server/server_counts.h"

namespace refserver {

void ServerCounts::CountLogin(std::int64_t imei)
{
    // One lock covers both, so the total equals the sum of the per-IMEI counts whenever the mutex
    // is free.
    const std::lock_guard lock(m_mutex);
    ++m_logins;
    ++m_loginsByImei[imei];
}

void ServerCounts::CountOwed(std::uint64_t owed)
{
    // A failed exchange reloads most, which another connection's thread may have raised past owed.
    std::uint64_t most = mostOwed.load(std::memory_order_relaxed);
    // With most 5 and owed 8, a thread that stores 9 in between makes the exchange fail; most
    // becomes 9 and the loop ends without lowering it.
    while (owed > most && !mostOwed.compare_exchange_weak(most, owed, std::memory_order_relaxed))
        continue;
}

CountsSnapshot ServerCounts::Snapshot() const
{
    CountsSnapshot s;
    // Each load stands alone while other threads go on counting, so the numbers need not belong to
    // one instant.
    s.connections = connections.load(std::memory_order_relaxed);
    s.frames = frames.load(std::memory_order_relaxed);
    s.wrongChecks = wrongChecks.load(std::memory_order_relaxed);
    s.framesBeforeLogin = framesBeforeLogin.load(std::memory_order_relaxed);
    s.replies = replies.load(std::memory_order_relaxed);
    s.drops = drops.load(std::memory_order_relaxed);
    s.unrecognisedBytes = unrecognisedBytes.load(std::memory_order_relaxed);
    s.bytesReceived = bytesReceived.load(std::memory_order_relaxed);
    s.bytesSent = bytesSent.load(std::memory_order_relaxed);
    s.idleCloses = idleCloses.load(std::memory_order_relaxed);
    s.refusedLengths = refusedLengths.load(std::memory_order_relaxed);
    s.readPauses = readPauses.load(std::memory_order_relaxed);
    s.mostOwed = mostOwed.load(std::memory_order_relaxed);
    s.acceptPauses = acceptPauses.load(std::memory_order_relaxed);
    const std::lock_guard lock(m_mutex);
    s.logins = m_logins;
    return s;
}

std::map<std::int64_t, std::uint64_t> ServerCounts::LoginsByImei() const
{
    const std::lock_guard lock(m_mutex);
    // The copy is made before the lock is released, so the caller can walk it while logins go on.
    return m_loginsByImei;
}

// The snapshot holds no number of distinct terminals, so the caller passes it in.
std::string SummaryLine(const CountsSnapshot &c, std::size_t terminals)
{
    return std::to_string(c.frames) + " frames, " + std::to_string(c.wrongChecks)
        + " wrong checks, " + std::to_string(c.framesBeforeLogin) + " before a login, "
        + std::to_string(c.logins) + " logins from " + std::to_string(terminals) + " terminals, "
        + std::to_string(c.connections) + " connections, " + std::to_string(c.drops) + " dropped, "
        + std::to_string(c.replies) + " replies, " + std::to_string(c.unrecognisedBytes)
        + " unrecognised bytes; limits: " + std::to_string(c.idleCloses) + " closed idle, "
        + std::to_string(c.refusedLengths) + " lengths over --max-body skipped, reading paused "
        + std::to_string(c.readPauses) + " times at --max-owed (most owed at once "
        + std::to_string(c.mostOwed) + "), accepting paused " + std::to_string(c.acceptPauses)
        + " times out of descriptors";
}

} // namespace refserver
