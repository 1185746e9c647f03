// The terminal's life: lookup and connect under a deadline, login first on each connection, the
// end of a connection (by the server, by an error or by us), reconnecting with backoff, stopping.
#include "session/terminal.h"

#include <algorithm>
#include <asio/post.hpp>
#include <string>

#include "protocol/frame.h"
#include "protocol/terminal_messages.h"

namespace session {

namespace {

// How long Stop(Now) lets a write under way finish before it closes the connection anyway.
constexpr Duration kStopWriteGrace = std::chrono::seconds(2);

std::uint64_t BackoffSeed(std::uint64_t id)
{
    // Terminals started together must not draw the same jitter.
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return id * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(now);
}

} // namespace

std::shared_ptr<Terminal> Terminal::Create(
    asio::io_context &io, TerminalOptions options, TerminalObserver &observer)
{
    // One allocation for the terminal and its count, not two: a fleet has a hundred thousand.
    struct Made : Terminal
    {
        Made(asio::io_context &io, TerminalOptions options, TerminalObserver &observer)
            : Terminal(io, std::move(options), observer)
        { }
    };
    return std::make_shared<Made>(io, std::move(options), observer);
}

Terminal::Terminal(asio::io_context &io, TerminalOptions options, TerminalObserver &observer)
    : m_options(std::move(options)), m_observer(observer), m_socket(io.get_executor()),
      m_wheel(asio::use_service<DeadlineWheel>(io)), m_replies(m_options.replyTimeout),
      m_backoff(m_options.reconnect, BackoffSeed(m_options.id))
{
    m_deadlines.fill(SteadyClock::time_point::max());
    // The login frame itself is made on each connection, not kept: a fleet connects once and
    // holds its memory for hours.
    m_loginRefusal = protocol::MakeLogin(m_options.imeiText).refusal;
    m_heartbeatFrame = protocol::BuildFrame(protocol::MakeHeartbeat(), m_options.keyText);
    if (m_options.link.Paced())
        m_link = std::make_unique<PacedLink>(m_options.link, BackoffSeed(m_options.id) + 1);
}

void Terminal::Start()
{
    asio::post(m_socket.get_executor(), [self = shared_from_this()] {
        if (self->m_state == State::Idle)
            self->BeginConnect();
    });
}

void Terminal::Stop(StopMode mode)
{
    asio::post(m_socket.get_executor(), [self = shared_from_this(), mode] { self->DoStop(mode); });
}

void Terminal::BeginConnect()
{
    if (m_state == State::Stopped)
        return;
    if (!m_loginRefusal.empty()) {
        m_observer.OnError(*this, {ErrorKind::Login, {}, m_loginRefusal, {}});
        return Finish();
    }
    m_state = State::Connecting;
    const unsigned generation = ++m_generation;
    m_attemptStart = std::chrono::steady_clock::now();

    SetDeadline(WaitDeadline, m_attemptStart + m_options.connectTimeout);

    std::error_code notAnAddress;
    const auto address = asio::ip::make_address_v4(m_options.host, notAnAddress);
    if (!notAnAddress) {
        m_endpoints.assign(1, asio::ip::tcp::endpoint(address, m_options.port));
        return ConnectTo(0);
    }
    if (!m_resolver)
        m_resolver = std::make_unique<Resolver>(m_socket.get_executor());
    m_resolver->async_resolve(asio::ip::tcp::v4(), m_options.host, std::to_string(m_options.port),
        [self = shared_from_this(), generation](
            std::error_code code, const asio::ip::tcp::resolver::results_type &results) {
            if (generation != self->m_generation)
                return;
            // The deadline's own handler may be queued behind this one: a lookup that came back
            // after the deadline must not start a connect the deadline then has to undo.
            if (SteadyClock::now() >= self->m_deadlines[WaitDeadline]) {
                self->m_resolver->cancel();
                return self->ConnectFailed(ErrorKind::ConnectTimeout, asio::error::timed_out);
            }
            if (code || results.empty())
                return self->ConnectFailed(ErrorKind::Resolve, code);
            self->m_endpoints.clear();
            for (const auto &entry : results)
                self->m_endpoints.push_back(entry.endpoint());
            self->ConnectTo(0);
        });
}

void Terminal::OnConnectDeadline()
{
    if (m_state != State::Connecting)
        return;
    // The attempt ends here, not when the lookup or connect it cancels comes back: a lookup
    // already done (a cancel cannot stop getaddrinfo) or a connect already made would go on
    // without a deadline. Ending bumps the generation, so their handlers do nothing.
    if (m_resolver)
        m_resolver->cancel();
    ConnectFailed(ErrorKind::ConnectTimeout, asio::error::timed_out);
}

void Terminal::ConnectTo(std::size_t index)
{
    std::error_code code;
    m_socket.close(code);
    m_socket.open(asio::ip::tcp::v4(), code);
    if (!code && m_options.sourceAddress) {
#ifdef IP_BIND_ADDRESS_NO_PORT
        // The local port is left to connect(), which picks one by the whole address pair: bind()
        // would reserve one of its own half of the ephemeral range for this address alone, and
        // search that half under a lock once it fills.
        std::error_code ignored;
        m_socket.set_option(
            asio::detail::socket_option::boolean<IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT>(true),
            ignored);
#endif
        m_socket.bind(asio::ip::tcp::endpoint(*m_options.sourceAddress, 0), code);
    }
    if (code)
        return ConnectFailed(ErrorKind::Connect, code);

    const unsigned generation = m_generation;
    m_socket.async_connect(
        m_endpoints[index], [self = shared_from_this(), generation, index](std::error_code code) {
            if (generation != self->m_generation)
                return;
            if (!code)
                return self->OnConnect();
            if (index + 1 < self->m_endpoints.size())
                return self->ConnectTo(index + 1);
            self->ConnectFailed(
                code == asio::error::connection_refused ? ErrorKind::Refused : ErrorKind::Connect,
                code);
        });
}

void Terminal::ConnectFailed(ErrorKind kind, std::error_code code)
{
    ClearDeadline(WaitDeadline);
    std::error_code ignored;
    m_socket.close(ignored);
    ErrorEvent event {kind, code, {}, {}};
    if (m_options.reconnect.enabled) {
        const Duration delay = m_backoff.Next();
        event.retryIn = delay;
        m_observer.OnError(*this, event);
        return ScheduleReconnect(delay);
    }
    m_observer.OnError(*this, event);
    Finish();
}

void Terminal::OnConnect()
{
    ClearDeadline(WaitDeadline);
    m_state = State::Connected;
    ++m_connections;
    std::error_code ignored;
    m_socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    // Reads are tried only once the socket is readable, and must not block when a wake-up
    // finds nothing after all.
    m_socket.non_blocking(true, ignored);
    const auto peer = m_socket.remote_endpoint(ignored);
    // The addresses are looked up again for the next attempt: none is kept while connected.
    m_endpoints = {};
    const unsigned generation = m_generation;
    m_observer.OnConnected(
        *this, {peer, std::chrono::steady_clock::now() - m_attemptStart, m_connections});
    if (generation != m_generation)
        return;

    // Login before anything else, on every connection.
    QueueFrame(protocol::BuildFrame(protocol::MakeLogin(m_options.imeiText), m_options.keyText),
        protocol::MSG_LOGIN, protocol::kLoginParam, FrameOrigin::Login);
    while (m_nextHandBuilt < m_options.handBuilt.size() && CanSend())
        QueueHandBuilt(m_options.handBuilt[m_nextHandBuilt++]);
    // What was kept while the link was down goes right after the login, oldest first, each with
    // the time it was made.
    while (m_offline && !m_offline->Empty() && CanSend())
        QueueHandBuilt(m_offline->TakeOldest(), FrameOrigin::Upload);
    m_offline.reset();
    StartRead();
    // A position deadline set while the link was down served that time only.
    ClearDeadline(PositionDeadline);
    if (m_options.positionEvery && m_options.positions && !m_positionsDone && CanSend())
        SendNextPosition();
    if (m_options.heartbeatEvery && CanSend())
        SetDeadline(HeartbeatDeadline, SteadyClock::now() + *m_options.heartbeatEvery);
}

void Terminal::ScheduleReconnect(Duration delay)
{
    m_state = State::Waiting;
    ++m_generation;
    SetDeadline(WaitDeadline, SteadyClock::now() + delay);
}

void Terminal::DoStop(StopMode mode)
{
    switch (m_state) {
    case State::Stopped:
        return;
    case State::Idle:
    case State::Connecting:
    case State::Waiting:
        return Finish();
    case State::Connected:
        break;
    }
    if (mode == StopMode::AfterReplies)
        return BeginDrain();
    m_stopping = true;
    const bool onTheLink = m_link && m_link->waiting;
    const auto writeDeadline = m_deadlines[WriteDeadline];
    CancelTrafficTimers();
    m_pending.Clear();
    // A write under way is a whole batch of whole frames: let it finish (OnWritten closes), but
    // not for longer than a short grace, so a server that stopped reading cannot hold the stop.
    // A batch still on a slow link has not reached the socket: it goes no further.
    if (!m_writing || onTheLink)
        return CloseConnection({}, true);
    SetDeadline(WriteDeadline, std::min(writeDeadline, SteadyClock::now() + kStopWriteGrace));
}

void Terminal::BeginDrain()
{
    if (m_draining)
        return;
    m_draining = true;
    ClearDeadline(HeartbeatDeadline);
    ClearDeadline(PositionDeadline);
    MaybeEndDrain();
}

void Terminal::MaybeEndDrain()
{
    if (!m_draining || m_state != State::Connected || m_writing || !m_pending.Empty())
        return;
    // Late replies are not awaited: each was reported as a timeout already.
    if (m_replies.Awaiting() == 0 || m_options.replyTimeout <= Duration::zero())
        CloseConnection({}, true);
}

bool Terminal::DropConnection(std::optional<Duration> offlineFor)
{
    if (m_state != State::Connected || m_stopping || m_draining)
        return false;
    // A zero linger turns the close into a reset, and leaves no TIME_WAIT behind: a storm of
    // thousands would otherwise hold as many local ports for a minute.
    std::error_code ignored;
    m_socket.set_option(asio::socket_base::linger(true, 0), ignored);
    m_dropping = true;
    CloseConnection(asio::error::connection_reset, false, false, offlineFor);
    return true;
}

void Terminal::CloseConnection(
    std::error_code reason, bool byUs, bool writeTimedOut, std::optional<Duration> reconnectAfter)
{
    const std::size_t unanswered = m_replies.Clear();
    CancelTrafficTimers();
    std::error_code ignored;
    if (byUs)
        m_socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    m_socket.close(ignored);
    ++m_generation;
    m_writing = false;
    m_pending.Clear();
    m_inflight.Clear();

    // Bytes of a frame cut off by the end of the connection are shown, not lost.
    std::vector<protocol::StreamItem> cutOff;
    m_reader.Finish(cutOff);
    m_reader = protocol::FrameReader();
    for (const auto &item : cutOff)
        m_observer.OnUnrecognised(*this, item.bytes);

    DisconnectedEvent event {reason, byUs, unanswered, {}, writeTimedOut, m_dropping};
    m_dropping = false;
    if (!byUs && !m_draining && !m_stopping && m_options.reconnect.enabled) {
        const Duration delay = reconnectAfter ? *reconnectAfter : m_backoff.Next();
        event.reconnectIn = delay;
        m_observer.OnDisconnected(*this, event);
        ScheduleReconnect(delay);
        // The positions go on being made while the link is down, and are kept.
        if (KeepsPositionsOffline() && m_options.positionEvery && m_options.positions
            && !m_positionsDone)
            ArmPositionTimer(*m_options.positionEvery);
        return;
    }
    m_observer.OnDisconnected(*this, event);
    Finish();
}

void Terminal::Finish()
{
    if (m_state == State::Stopped)
        return;
    m_state = State::Stopped;
    ++m_generation;
    // Every deadline goes, and so does the wheel entry: it holds the terminal alive.
    m_deadlines.fill(SteadyClock::time_point::max());
    m_wheel.Unlink(m_wheelEntry);
    if (m_resolver)
        m_resolver->cancel();
    std::error_code ignored;
    m_socket.close(ignored);
    m_observer.OnStopped(*this);
}

void Terminal::SetDeadline(Deadline which, SteadyClock::time_point at)
{
    m_deadlines[which] = at;
    if (!m_dispatching && (!m_wheelEntry.Linked() || at < m_wheelEntry.At()))
        ArmTimer();
}

void Terminal::ClearDeadline(Deadline which)
{
    m_deadlines[which] = SteadyClock::time_point::max();
}

void Terminal::ArmTimer()
{
    const auto earliest = *std::min_element(m_deadlines.begin(), m_deadlines.end());
    if (earliest == SteadyClock::time_point::max()
        || (m_wheelEntry.Linked() && m_wheelEntry.At() <= earliest))
        return;
    m_wheel.Link(m_wheelEntry, earliest, shared_from_this(), &Terminal::OnWheel);
}

void Terminal::OnWheel(void *terminal)
{
    static_cast<Terminal *>(terminal)->OnTimer();
}

void Terminal::OnTimer()
{
    const auto now = SteadyClock::now();
    m_dispatching = true;
    // Earliest first, each cleared before it is handled; a handler may set any deadline again.
    for (;;) {
        const auto next = std::min_element(m_deadlines.begin(), m_deadlines.end());
        if (*next > now)
            break;
        const auto due = *next;
        const auto which = static_cast<Deadline>(next - m_deadlines.begin());
        *next = SteadyClock::time_point::max();
        OnDeadline(which, due);
        if (m_state == State::Stopped) {
            m_dispatching = false;
            return;
        }
    }
    m_dispatching = false;
    ArmTimer();
}

void Terminal::OnDeadline(Deadline which, SteadyClock::time_point due)
{
    switch (which) {
    case WaitDeadline:
        if (m_state == State::Waiting)
            return BeginConnect();
        return OnConnectDeadline();
    case HeartbeatDeadline:
        return OnHeartbeatDue(due);
    case PositionDeadline:
        if (CanSend() || KeepsPositionsOffline())
            SendNextPosition();
        return;
    case ReplyDeadline:
        return OnReplyDeadline();
    case LinkDeadline: // the batch being written has been through the slow link
        if (m_link && m_link->waiting) {
            m_link->waiting = false;
            WriteInflight();
        }
        return;
    case WriteDeadline:
        if (m_writing)
            CloseConnection(asio::error::timed_out, false, true);
        return;
    case kDeadlines:
        return;
    }
}

} // namespace session
