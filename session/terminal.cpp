// The terminal's life: lookup and connect under a deadline, login first on each connection, the
// end of a connection (by the server, by an error or by us), reconnecting with backoff, stopping.
#include "session/terminal.h"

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
    return std::shared_ptr<Terminal>(new Terminal(io, std::move(options), observer));
}

Terminal::Terminal(asio::io_context &io, TerminalOptions options, TerminalObserver &observer)
    : m_options(std::move(options)), m_observer(observer), m_resolver(io), m_socket(io),
      m_waitTimer(io), m_heartbeatTimer(io), m_positionTimer(io), m_replyTimer(io),
      m_writeTimer(io), m_replies(m_options.replyTimeout),
      m_backoff(m_options.reconnect, BackoffSeed(m_options.id))
{
    const auto login = protocol::MakeLogin(m_options.imeiText);
    m_loginRefusal = login.refusal;
    if (login.refusal.empty())
        m_loginFrame = protocol::BuildFrame(login, m_options.keyText);
    m_heartbeatFrame = protocol::BuildFrame(protocol::MakeHeartbeat(), m_options.keyText);
    if (m_options.link.Paced())
        m_link = std::make_unique<PacedLink>(io, m_options.link, BackoffSeed(m_options.id) + 1);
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

    m_waitTimer.expires_after(m_options.connectTimeout);
    m_waitTimer.async_wait([self = shared_from_this(), generation](std::error_code code) {
        if (code || generation != self->m_generation || self->m_state != State::Connecting)
            return;
        // The attempt ends here, not when the lookup or connect it cancels comes back: a lookup
        // already done (a cancel cannot stop getaddrinfo) or a connect already made would go on
        // without a deadline. Ending bumps the generation, so their handlers do nothing.
        self->m_resolver.cancel();
        self->ConnectFailed(ErrorKind::ConnectTimeout, asio::error::timed_out);
    });

    std::error_code notAnAddress;
    const auto address = asio::ip::make_address_v4(m_options.host, notAnAddress);
    if (!notAnAddress) {
        m_endpoints.assign(1, asio::ip::tcp::endpoint(address, m_options.port));
        return ConnectTo(0);
    }
    m_resolver.async_resolve(asio::ip::tcp::v4(), m_options.host, std::to_string(m_options.port),
        [self = shared_from_this(), generation](
            std::error_code code, const asio::ip::tcp::resolver::results_type &results) {
            if (generation != self->m_generation)
                return;
            // The deadline's own handler may be queued behind this one: a lookup that came back
            // after the deadline must not start a connect the deadline then has to undo.
            if (std::chrono::steady_clock::now() >= self->m_waitTimer.expiry()) {
                self->m_resolver.cancel();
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

void Terminal::ConnectTo(std::size_t index)
{
    std::error_code code;
    m_socket.close(code);
    m_socket.open(asio::ip::tcp::v4(), code);
    if (!code && m_options.sourceAddress)
        m_socket.bind(asio::ip::tcp::endpoint(*m_options.sourceAddress, 0), code);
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
    m_waitTimer.cancel();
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
    m_waitTimer.cancel();
    m_state = State::Connected;
    ++m_connections;
    std::error_code ignored;
    m_socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    const auto peer = m_socket.remote_endpoint(ignored);
    const unsigned generation = m_generation;
    m_observer.OnConnected(
        *this, {peer, std::chrono::steady_clock::now() - m_attemptStart, m_connections});
    if (generation != m_generation)
        return;

    // Login before anything else, on every connection.
    QueueFrame(m_loginFrame, protocol::MSG_LOGIN, protocol::kLoginParam, FrameOrigin::Login);
    while (m_nextHandBuilt < m_options.handBuilt.size() && CanSend())
        QueueHandBuilt(m_options.handBuilt[m_nextHandBuilt++]);
    // What was kept while the link was down goes right after the login, oldest first, each with
    // the time it was made.
    while (m_offline && !m_offline->Empty() && CanSend())
        QueueHandBuilt(m_offline->TakeOldest(), FrameOrigin::Upload);
    m_offline.reset();
    StartRead();
    if (m_options.positionEvery && m_options.positions && !m_positionsDone && CanSend())
        SendNextPosition();
    if (m_options.heartbeatEvery && CanSend())
        ArmHeartbeat(std::chrono::steady_clock::now() + *m_options.heartbeatEvery);
}

void Terminal::ScheduleReconnect(Duration delay)
{
    m_state = State::Waiting;
    const unsigned generation = ++m_generation;
    m_waitTimer.expires_after(delay);
    m_waitTimer.async_wait([self = shared_from_this(), generation](std::error_code code) {
        if (!code && generation == self->m_generation)
            self->BeginConnect();
    });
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
    CancelTrafficTimers();
    m_pending.Clear();
    // A write under way is a whole batch of whole frames: let it finish (OnWritten closes), but
    // not for longer than a short grace, so a server that stopped reading cannot hold the stop.
    // A batch still on a slow link has not reached the socket: it goes no further.
    if (!m_writing || onTheLink)
        return CloseConnection({}, true);
    const auto grace = std::chrono::steady_clock::now() + kStopWriteGrace;
    if (m_options.writeTimeout <= Duration::zero() || grace < m_writeTimer.expiry())
        ArmWriteDeadline(grace);
}

void Terminal::BeginDrain()
{
    if (m_draining)
        return;
    m_draining = true;
    m_heartbeatTimer.cancel();
    m_positionTimer.cancel();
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
    m_items.clear();
    m_reader.Finish(m_items);
    m_reader = protocol::FrameReader();
    for (const auto &item : m_items)
        m_observer.OnUnrecognised(*this, item.bytes);
    m_items.clear();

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
    CancelTrafficTimers();
    m_waitTimer.cancel();
    m_resolver.cancel();
    std::error_code ignored;
    m_socket.close(ignored);
    m_observer.OnStopped(*this);
}

} // namespace session
