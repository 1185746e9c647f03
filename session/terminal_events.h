// What a terminal tells the program that runs it: one observer interface for the command line, the
// load tool and the tests alike. Every event is reported on the terminal's io_context thread; the
// spans and references it carries are valid only during the call.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

#include <asio/ip/tcp.hpp>

#include "protocol/frame_decode.h"
#include "session/reply_matcher.h"
#include "session/terminal_basics.h"

namespace session {

class Terminal;

struct ConnectedEvent
{
    asio::ip::tcp::endpoint peer;
    Duration connectTime {}; // from the start of the attempt (lookup included) to the connection
    unsigned connection
        = 0; // 1 for the first connection of this terminal, 2 after one reconnect...
};

struct SentEvent
{
    std::span<const std::uint8_t> bytes; // the whole frame as written
    std::uint16_t msgType = 0;
    std::uint32_t param = 0;
    FrameOrigin origin = FrameOrigin::Login;
    // 1 for the terminal's first frame, counting on across connections: how replies, timeouts
    // and late replies name the frame they concern.
    std::uint64_t sequence = 0;
    std::chrono::steady_clock::time_point sentAt {}; // taken before the bytes went out
    // A heartbeat of the terminal's own schedule: when it was due, so lateness is measured
    // against the schedule (heartbeats keep to it, see TerminalOptions::heartbeatEvery); none
    // for every other frame.
    std::chrono::steady_clock::time_point due {};
};

// The request a reply answered, found by the reply rule (session/reply_matcher.h).
struct AnsweredRequest
{
    std::uint64_t sequence = 0; // as its SentEvent said
    std::uint16_t msgType = 0;
    std::uint32_t param = 0;
    FrameOrigin origin = FrameOrigin::Login;
    std::chrono::steady_clock::time_point sentAt {};
    Duration roundTrip {}; // from sentAt to the reply's arrival
    // The request had been reported by a ReplyTimeoutEvent: the reply is late, and tools count
    // it apart from the replies that came in time.
    bool late = false;
    MatchedBy by = MatchedBy::Oldest;
};

struct ReceivedEvent
{
    std::span<const std::uint8_t> bytes; // the whole frame as received
    const protocol::DecodedFrame &frame; // checked with the terminal's key
    // None when nothing was owed a reply (the frame then answers nothing of ours).
    std::optional<AnsweredRequest> answered;
};

// A frame got no reply within the reply timeout. Reported once; the frame stays owed a while (see
// kLateRetentionTimeouts), so its reply, if it comes, is reported late and answers nothing else.
struct ReplyTimeoutEvent
{
    std::uint16_t msgType = 0;
    std::uint32_t param = 0;
    FrameOrigin origin = FrameOrigin::Login;
    Duration waited {};
    std::uint64_t sequence = 0;
};

struct DisconnectedEvent
{
    std::error_code reason; // asio::error::eof when the server closed, connection_reset...
    bool byUs = false; // the terminal was asked to stop
    // Frames still within their reply timeout when the connection ended (those past it were
    // reported already).
    std::size_t unanswered = 0;
    std::optional<Duration> reconnectIn; // set when a new connection will be tried
    // A write did not complete within the write timeout (reason is then timed_out).
    bool writeTimedOut = false;
    // Ended by Terminal::DropConnection (reason connection_reset): an outage played on purpose,
    // not a fault of the server's.
    bool dropped = false;
};

// A frame was not queued: the frames waiting behind a write under way had reached the bound.
struct DroppedEvent
{
    std::uint16_t msgType = 0;
    std::uint32_t param = 0;
    FrameOrigin origin = FrameOrigin::Login;
    std::size_t queued = 0; // frames waiting when it came
};

// A position was kept while the link was down (TerminalOptions::offlinePositions).
struct OfflineKeptEvent
{
    std::size_t held = 0; // positions kept now, this one included
    bool droppedOldest = false; // the oldest kept went to make room
};

enum class ErrorKind
{
    Resolve, // the host name could not be looked up
    Refused, // the server's port refused the connection
    ConnectTimeout, // no connection within the connect timeout
    Connect, // any other failure to connect
    Login, // the IMEI text was refused; nothing is sent
    Position, // a point was refused as position text; that point is skipped
};

struct ErrorEvent
{
    ErrorKind kind = ErrorKind::Connect;
    std::error_code code; // for the network kinds
    std::u16string_view refusal; // for Login and Position: the refusal text
    std::optional<Duration> retryIn; // set when a new connection will be tried
};

// Override what you need; every call comes from the terminal's io_context thread.
class TerminalObserver
{
public:
    virtual ~TerminalObserver() = default;
    virtual void OnConnected(Terminal &, const ConnectedEvent &) { }
    virtual void OnSent(Terminal &, const SentEvent &) { }
    virtual void OnReceived(Terminal &, const ReceivedEvent &) { }
    virtual void OnUnrecognised(Terminal &, std::span<const std::uint8_t>) { }
    virtual void OnReplyTimeout(Terminal &, const ReplyTimeoutEvent &) { }
    virtual void OnDropped(Terminal &, const DroppedEvent &) { }
    virtual void OnDisconnected(Terminal &, const DisconnectedEvent &) { }
    virtual void OnError(Terminal &, const ErrorEvent &) { }
    virtual void OnOfflineKept(Terminal &, const OfflineKeptEvent &) { }
    // A route without loop has played its last point.
    virtual void OnPositionsDone(Terminal &) { }
    // The terminal has ended: nothing more is reported and no handler of it is pending.
    virtual void OnStopped(Terminal &) { }
};

} // namespace session
