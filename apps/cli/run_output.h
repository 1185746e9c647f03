// What brelvane-cli prints while a terminal runs: one human line or one JSON object per event,
// and the counts behind the summary line and the exit status.
#pragma once

#include <functional>
#include <iosfwd>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "session/terminal_events.h"

namespace cli {

struct RunTally
{
    std::size_t connections = 0;
    std::size_t sent = 0;
    std::size_t received = 0;
    std::size_t wrongChecks = 0;
    std::size_t replyTimeouts = 0;
    std::size_t late = 0; // replies to frames already counted as reply timeouts
    std::size_t droppedUnanswered = 0; // waiting for a reply when the server ended the connection
    std::size_t unrecognised = 0;
    std::size_t dropped = 0; // not queued: too many frames were waiting behind a stuck write
    std::size_t errors = 0;
    struct RoundTrips
    {
        std::size_t count = 0;
        session::Duration min {}, max {}, sum {};
        void Add(session::Duration rtt);
    };
    RoundTrips rtt; // replies within the reply timeout
    RoundTrips lateRtt; // late replies, by their true round trip
    bool interrupted = false;
};

class RunOutput : public session::TerminalObserver
{
public:
    RunOutput(std::ostream &out, bool json) : m_out(out), m_json(json) { }

    std::function<void()> onStopped;
    std::function<void()> onPositionsDone;

    void OnConnected(session::Terminal &, const session::ConnectedEvent &event) override;
    void OnSent(session::Terminal &, const session::SentEvent &event) override;
    void OnReceived(session::Terminal &, const session::ReceivedEvent &event) override;
    void OnUnrecognised(session::Terminal &, std::span<const std::uint8_t> bytes) override;
    void OnReplyTimeout(session::Terminal &, const session::ReplyTimeoutEvent &event) override;
    void OnDropped(session::Terminal &, const session::DroppedEvent &event) override;
    void OnDisconnected(session::Terminal &, const session::DisconnectedEvent &event) override;
    void OnError(session::Terminal &, const session::ErrorEvent &event) override;
    void OnPositionsDone(session::Terminal &) override;
    void OnStopped(session::Terminal &) override;

    void MarkInterrupted() { m_tally.interrupted = true; }
    const RunTally &Tally() const { return m_tally; }
    void PrintSummary(int exitCode);

private:
    // One line: the human text, or the JSON object with its time and event name added.
    void Emit(const char *event, const std::string &human, const nlohmann::ordered_json &fields);

    std::ostream &m_out;
    bool m_json;
    RunTally m_tally;
};

} // namespace cli
