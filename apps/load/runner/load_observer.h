// Turns the events of one thread's terminals into that thread's statistics: frames and bytes,
// connect and round-trip times, errors by kind, reconnects, terminals connected and logged in, and
// how late each heartbeat went out against its schedule.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "apps/load/runner/load_stats.h"
#include "session/terminal_events.h"

namespace loadrun {

// Shared by every thread; each terminal's own slot is touched only by its thread.
struct RunGauges
{
    std::atomic<std::int64_t> connected {0};
    std::atomic<std::int64_t> loggedIn {0}; // connected, and the login of this connection answered
    std::atomic<std::uint64_t> stopped {0};
};

class LoadObserver final : public session::TerminalObserver
{
public:
    // Terminal ids index slots.
    LoadObserver(LoadStats &stats, RunGauges &gauges, std::size_t terminals, bool keepOneInFlight);

    void OnConnected(session::Terminal &terminal, const session::ConnectedEvent &event) override;
    void OnSent(session::Terminal &terminal, const session::SentEvent &event) override;
    void OnReceived(session::Terminal &terminal, const session::ReceivedEvent &event) override;
    void OnUnrecognised(session::Terminal &terminal, std::span<const std::uint8_t> bytes) override;
    void OnDropped(session::Terminal &terminal, const session::DroppedEvent &event) override;
    void OnReplyTimeout(
        session::Terminal &terminal, const session::ReplyTimeoutEvent &event) override;
    void OnDisconnected(
        session::Terminal &terminal, const session::DisconnectedEvent &event) override;
    void OnError(session::Terminal &terminal, const session::ErrorEvent &event) override;
    void OnOfflineKept(
        session::Terminal &terminal, const session::OfflineKeptEvent &event) override;
    void OnStopped(session::Terminal &terminal) override;

    // On the terminal's thread: resets its connection, when it has one, as the reconnect storm
    // that began at `at`, and follows it until it is logged in again.
    void Storm(session::Terminal &terminal, std::chrono::steady_clock::time_point at);

    // On the terminal's thread: drops its link, when it has one, for an outage of this length.
    void Outage(session::Terminal &terminal, session::Duration length);

    // On the io_context thread, in the handler that asks the terminal to stop at the end of the
    // run: whether it is connected then, or connects before the stop reaches it, is what the
    // report counts, and its login counts as answered if the reply comes before the terminal
    // closes (the stop awaits replies owed).
    void MarkRunEnd(const session::Terminal &terminal);

    struct EndCounts
    {
        std::uint64_t connected = 0;
        std::uint64_t loggedIn = 0;
    };
    // Once the thread has ended: this thread's terminals connected at the end, and logged in.
    EndCounts CountsAtEnd() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Slot
    {
        bool connected = false;
        bool loggedIn = false;
        bool inStorm = false; // reset by the storm, not logged in again yet
        bool marked = false; // the run has ended; the stop is on its way to the terminal
        bool connectedAtEnd = false;
        bool loggedInAtEnd = false; // on the connection held at the end, before it closed
    };

    LoadStats &m_stats;
    RunGauges &m_gauges;
    std::vector<Slot> m_slots; // by terminal id; this thread's terminals use theirs only
    bool m_keepOneInFlight;
    Clock::time_point m_stormAt {};
};

std::uint64_t Micros(session::Duration duration);

} // namespace loadrun
