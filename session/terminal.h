// One simulated device on an event loop: it connects (with a deadline), logs in first on every
// connection, sends heartbeats, positions and hand-built frames on its timers, finds the frame each
// reply answers by the reply rule (reply_matcher.h), and reconnects with backoff when the server
// drops it. It owns
// its socket, its place in its thread's timing wheel and its write queue and runs no thread of its
// own, so thousands share one io_context; everything it does happens in handlers on that
// io_context's thread.
//
// A fleet holds a hundred thousand of these, so an idle one keeps only what it needs: it reads
// when its socket is readable, into its thread's buffer (an unfinished frame is all it keeps of
// what it reads), and its deadlines share one entry in its io_context's timing wheel
// (deadline_wheel.h), which waits for the earliest of them.
#pragma once

#include <array>
#include <asio/basic_waitable_timer.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "protocol/frame_reader.h"
#include "session/backoff.h"
#include "session/deadline_wheel.h"
#include "session/frame_batch.h"
#include "session/offline_positions.h"
#include "session/reply_matcher.h"
#include "session/terminal_events.h"
#include "session/terminal_options.h"

namespace session {

class Terminal : public std::enable_shared_from_this<Terminal>
{
public:
    enum class StopMode
    {
        Now, // the frame being written is finished, nothing more is sent, the connection closes
        AfterReplies, // nothing new is sent; queued frames go out and their replies are awaited
                      // (each at most the reply timeout), then the connection closes
    };

    // The observer must outlive the terminal. The login frame is built here: an IMEI the window
    // would refuse is reported by Start() as an error, and the terminal stops.
    static std::shared_ptr<Terminal> Create(
        asio::io_context &io, TerminalOptions options, TerminalObserver &observer);

    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    // Both are safe from any thread: they post their work to the terminal's io_context. A stop
    // before the start ends the terminal without connecting.
    void Start();
    void Stop(StopMode mode = StopMode::Now);

    // On the io_context thread: queue one heartbeat now, when connected and not stopping.
    void SendHeartbeat();

    // On the io_context thread: ends the connection as a lost link would, the server seeing a
    // reset, and comes back by the reconnect policy: after offlineFor when given, else after the
    // backoff's next wait. False (and nothing done) when not connected or stopping.
    bool DropConnection(std::optional<Duration> offlineFor = std::nullopt);

    std::uint64_t Id() const { return m_options.id; }
    const TerminalOptions &Options() const { return m_options; }

private:
    enum class State
    {
        Idle,
        Connecting,
        Connected,
        Waiting,
        Stopped
    };

    // What the wheel entry waits for. Each deadline is cleared when what it guards ends; the entry
    // is not moved for that, it finds nothing due when it fires and waits for the next.
    enum Deadline : std::uint8_t
    {
        WaitDeadline, // the connect deadline, then the reconnect delay
        HeartbeatDeadline,
        PositionDeadline,
        ReplyDeadline, // the reply matcher's next deadline
        WriteDeadline, // the deadline of the write under way
        LinkDeadline, // a slow link lets the batch being written through
        kDeadlines
    };

    using SteadyClock = std::chrono::steady_clock;
    // The io_context's own executor, not a type-erased one: a pointer where the other is 56
    // bytes, in every object and every pending handler.
    using Executor = asio::io_context::executor_type;
    using Socket = asio::basic_stream_socket<asio::ip::tcp, Executor>;
    using Resolver = asio::ip::basic_resolver<asio::ip::tcp, Executor>;

    Terminal(asio::io_context &io, TerminalOptions options, TerminalObserver &observer);

    // Connecting and ending (terminal.cpp).
    void BeginConnect();
    void ConnectTo(std::size_t index);
    void ConnectFailed(ErrorKind kind, std::error_code code);
    void OnConnect();
    void ScheduleReconnect(Duration delay);
    void DoStop(StopMode mode);
    void BeginDrain();
    void MaybeEndDrain();
    void CloseConnection(std::error_code reason, bool byUs, bool writeTimedOut = false,
        std::optional<Duration> reconnectAfter = std::nullopt);
    void Finish();

    // The deadlines (terminal.cpp).
    void SetDeadline(Deadline which, SteadyClock::time_point at);
    void ClearDeadline(Deadline which);
    void ArmTimer();
    static void OnWheel(void *terminal);
    void OnTimer();
    void OnDeadline(Deadline which, SteadyClock::time_point due);
    void OnConnectDeadline();

    // Traffic on a connection (terminal_traffic.cpp).
    bool CanSend() const;
    void QueueFrame(std::span<const std::uint8_t> frame, std::uint16_t msgType, std::uint32_t param,
        FrameOrigin origin, SteadyClock::time_point due = {});
    void QueueHandBuilt(
        const std::vector<std::uint8_t> &frame, FrameOrigin origin = FrameOrigin::HandBuilt);
    void StartWrite();
    void WriteInflight();
    void OnWritten(unsigned generation, std::error_code code);
    void StartRead();
    void OnReadable(unsigned generation, std::error_code code);
    void HandleItem(const protocol::StreamView &item);
    void ArmReplyTimer();
    void OnReplyDeadline();
    void OnHeartbeatDue(SteadyClock::time_point due);
    void SendNextPosition();
    void ArmPositionTimer(Duration after);
    bool KeepsPositionsOffline() const;
    void KeepOffline(std::vector<std::uint8_t> frame);
    void CancelTrafficTimers();

    TerminalOptions m_options;
    TerminalObserver &m_observer;
    std::unique_ptr<Resolver> m_resolver; // made for a host name only, never for an address
    Socket m_socket;
    DeadlineWheel &m_wheel; // the io_context's
    DeadlineWheel::Entry m_wheelEntry; // linked for the earliest deadline
    std::array<SteadyClock::time_point, kDeadlines> m_deadlines; // time_point::max(): none
    bool m_dispatching = false; // in OnTimer: it links the entry itself when done

    State m_state = State::Idle;
    // Bumped whenever a connection or attempt ends: a handler of an earlier one does nothing.
    unsigned m_generation = 0;
    bool m_stopping = false;
    bool m_draining = false;
    bool m_dropping = false; // the connection ends by DropConnection
    bool m_writing = false;
    bool m_positionsDone = false;
    unsigned m_connections = 0;
    std::chrono::steady_clock::time_point m_attemptStart;
    std::vector<asio::ip::tcp::endpoint> m_endpoints;

    std::u16string_view m_loginRefusal;
    std::vector<std::uint8_t> m_heartbeatFrame;
    std::size_t m_framesQueued = 0;
    std::size_t m_nextHandBuilt = 0;

    FrameBatch m_pending; // queued while a write is under way
    FrameBatch m_inflight; // being written
    std::chrono::steady_clock::time_point m_inflightSentAt;
    ReplyMatcher m_replies; // frames owed a reply, late ones included
    std::vector<ReplyMatcher::Owed> m_timedOut; // reused by each reply deadline
    protocol::FrameReader m_reader; // holds an unfinished frame, nothing else
    Backoff m_backoff;
    std::unique_ptr<OfflinePositions> m_offline; // made when the first position is kept

    // Made only for a paced link: a terminal on a plain one pays a pointer for it.
    struct PacedLink
    {
        PacedLink(const LinkOptions &link, std::uint64_t seed) : pacer(link, seed) { }
        LinkPacer pacer;
        bool waiting = false; // until the batch being written leaves the link (LinkDeadline)
    };
    std::unique_ptr<PacedLink> m_link;
};

} // namespace session
