#include "apps/load/runner/load_observer.h"

#include <asio/error.hpp>

#include "protocol/terminal_messages.h"
#include "session/terminal.h"

namespace loadrun {

std::uint64_t Micros(session::Duration duration)
{
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
    return micros > 0 ? static_cast<std::uint64_t>(micros) : 0;
}

LoadObserver::LoadObserver(
    LoadStats &stats, RunGauges &gauges, std::size_t terminals, bool keepOneInFlight)
    : m_stats(stats), m_gauges(gauges), m_slots(terminals), m_keepOneInFlight(keepOneInFlight)
{ }

void LoadObserver::OnConnected(session::Terminal &terminal, const session::ConnectedEvent &event)
{
    Slot &slot = m_slots[terminal.Id()];
    slot.connected = true;
    // Connected after the run's end was noted but before the stop reached it (the stop is a
    // handler of its own, queued behind this one): the stop finds it connected and awaits its
    // login's reply.
    if (slot.marked)
        slot.connectedAtEnd = true;
    m_gauges.connected.fetch_add(1, std::memory_order_relaxed);
    m_stats.Update([&](StatsTotals &totals, SecondTotals &) {
        totals.connectMicros.Record(Micros(event.connectTime));
        if (event.connection > 1)
            ++totals.reconnects;
    });
}

void LoadObserver::OnSent(session::Terminal &, const session::SentEvent &event)
{
    // Only heartbeats of the terminals' own schedule have a time they were due.
    const bool heartbeat = event.due != Clock::time_point {};
    const std::uint64_t lateness = heartbeat ? Micros(Clock::now() - event.due) : 0;
    const bool upload = event.origin == session::FrameOrigin::Upload;
    m_stats.Update([&](StatsTotals &totals, SecondTotals &second) {
        ++totals.framesSent;
        totals.bytesSent += event.bytes.size();
        ++second.sent;
        totals.offline.uploaded += upload ? 1 : 0;
        if (heartbeat)
            totals.heartbeatLatenessMicros.Record(lateness);
    });
}

void LoadObserver::OnReceived(session::Terminal &terminal, const session::ReceivedEvent &event)
{
    const bool late = event.answered && event.answered->late;
    // A server that accepts and never answers must not pass for one that serves: a terminal
    // counts as logged in once its login is answered, late or not.
    Slot &slot = m_slots[terminal.Id()];
    std::optional<std::uint64_t> recovery;
    if (event.answered && event.answered->msgType == protocol::MSG_LOGIN && slot.connected
        && !slot.loggedIn) {
        slot.loggedIn = true;
        m_gauges.loggedIn.fetch_add(1, std::memory_order_relaxed);
        if (slot.inStorm) {
            slot.inStorm = false;
            recovery = Micros(Clock::now() - m_stormAt);
        }
        if (slot.connectedAtEnd)
            slot.loggedInAtEnd = true;
    }
    // A late reply's frame was replaced when it timed out: sending again would put two in flight.
    if (m_keepOneInFlight && event.answered && !late)
        terminal.SendHeartbeat();
    const bool badCheck = event.frame.checkVerified && !event.frame.checkOk;
    m_stats.Update([&](StatsTotals &totals, SecondTotals &second) {
        ++totals.framesReceived;
        totals.bytesReceived += event.bytes.size();
        ++second.received;
        if (event.answered) {
            const std::uint64_t rtt = Micros(event.answered->roundTrip);
            // Late replies were counted as reply timeouts; their round trips are kept apart so
            // that a server's slow answers neither vanish nor pass as timely ones.
            if (late) {
                totals.lateRttMicros.Record(rtt);
                ++second.late;
            } else {
                totals.rttMicros.Record(rtt);
                second.rttMicros.Record(rtt);
            }
        }
        if (badCheck) {
            ++totals.errors.badCheck;
            ++second.errors;
        }
        if (recovery)
            totals.storm.recoveryMicros.Record(*recovery);
    });
}

void LoadObserver::OnUnrecognised(session::Terminal &, std::span<const std::uint8_t> bytes)
{
    m_stats.Update(
        [&](StatsTotals &totals, SecondTotals &) { totals.bytesReceived += bytes.size(); });
}

void LoadObserver::OnDropped(session::Terminal &, const session::DroppedEvent &)
{
    m_stats.Update([&](StatsTotals &totals, SecondTotals &) { ++totals.framesDropped; });
}

void LoadObserver::OnReplyTimeout(session::Terminal &terminal, const session::ReplyTimeoutEvent &)
{
    if (m_keepOneInFlight)
        terminal.SendHeartbeat();
    m_stats.Update([&](StatsTotals &totals, SecondTotals &second) {
        ++totals.errors.replyTimeout;
        ++second.errors;
    });
}

void LoadObserver::OnDisconnected(
    session::Terminal &terminal, const session::DisconnectedEvent &event)
{
    Slot &slot = m_slots[terminal.Id()];
    if (slot.connected) {
        slot.connected = false;
        m_gauges.connected.fetch_sub(1, std::memory_order_relaxed);
    }
    if (slot.loggedIn) {
        slot.loggedIn = false;
        m_gauges.loggedIn.fetch_sub(1, std::memory_order_relaxed);
    }
    // The server closing in order is how --drop-after and restarts look: counted as reconnects.
    // A storm's resets are ours, not the server's.
    const bool reset = !event.byUs && !event.dropped
        && (event.reason == asio::error::connection_reset
            || event.reason == asio::error::broken_pipe
            || event.reason == asio::error::connection_aborted);
    if (reset) {
        m_stats.Update([&](StatsTotals &totals, SecondTotals &second) {
            ++totals.errors.reset;
            ++second.errors;
        });
    }
}

void LoadObserver::OnError(session::Terminal &terminal, const session::ErrorEvent &event)
{
    const bool inStorm = m_slots[terminal.Id()].inStorm;
    m_stats.Update([&](StatsTotals &totals, SecondTotals &second) {
        switch (event.kind) {
        case session::ErrorKind::ConnectTimeout:
            ++totals.errors.connectTimeout;
            totals.storm.connectTimeouts += inStorm ? 1 : 0;
            break;
        case session::ErrorKind::Refused:
        case session::ErrorKind::Connect: // no local port or address left, unreachable...
        case session::ErrorKind::Resolve:
            ++totals.errors.refused;
            totals.storm.refused += inStorm ? 1 : 0;
            break;
        case session::ErrorKind::Login: // refused before the run starts; never here
        case session::ErrorKind::Position:
            return;
        }
        ++second.errors;
    });
}

void LoadObserver::OnOfflineKept(session::Terminal &, const session::OfflineKeptEvent &event)
{
    m_stats.Update([&](StatsTotals &totals, SecondTotals &) {
        ++totals.offline.buffered;
        totals.offline.dropped += event.droppedOldest ? 1 : 0;
    });
}

void LoadObserver::Storm(session::Terminal &terminal, Clock::time_point at)
{
    m_stormAt = at;
    Slot &slot = m_slots[terminal.Id()];
    slot.inStorm = true; // before the drop, which reports the disconnection at once
    if (!terminal.DropConnection()) {
        slot.inStorm = false;
        return;
    }
    m_stats.Update([&](StatsTotals &totals, SecondTotals &) { ++totals.storm.affected; });
}

void LoadObserver::Outage(session::Terminal &terminal, session::Duration length)
{
    if (terminal.DropConnection(length))
        m_stats.Update([&](StatsTotals &totals, SecondTotals &) { ++totals.outages; });
}

void LoadObserver::OnStopped(session::Terminal &)
{
    m_gauges.stopped.fetch_add(1, std::memory_order_relaxed);
}

void LoadObserver::MarkRunEnd(const session::Terminal &terminal)
{
    Slot &slot = m_slots[terminal.Id()];
    slot.marked = true;
    slot.connectedAtEnd = slot.connected;
    slot.loggedInAtEnd = slot.loggedIn;
}

LoadObserver::EndCounts LoadObserver::CountsAtEnd() const
{
    EndCounts counts;
    for (const Slot &slot : m_slots) {
        counts.connected += slot.connectedAtEnd ? 1 : 0;
        counts.loggedIn += slot.loggedInAtEnd ? 1 : 0;
    }
    return counts;
}

} // namespace loadrun
