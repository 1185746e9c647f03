// The misbehaving server's thread.
#include "tests/hostile/hostile_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace hostile {

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting server looks at the stop request.
constexpr milliseconds kPoll {20};

// The trickle's pauses after each byte, in turn: some bytes share a receive, others come alone.
constexpr int kTricklePausesMs[] = {0, 1, 3, 12};

int ListenOnLoopback()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A backlog of one: the window is the only client, and a server that never accepts should
    // hold no more than it must.
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(fd, 1) != 0) {
        ::close(fd);
        throw std::runtime_error("listening on 127.0.0.1 failed");
    }
    return fd;
}

std::uint16_t PortOf(int fd)
{
    sockaddr_in address {};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    return ntohs(address.sin_port);
}

bool WouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

// Bytes sent but not yet acknowledged by the peer's stack.
std::size_t NotYetAcknowledged(int fd)
{
    int queued = 0;
    return ::ioctl(fd, SIOCOUTQ, &queued) == 0 ? static_cast<std::size_t>(queued) : 0;
}

} // namespace

std::uint8_t PatternByte(std::size_t offset)
{
    // splitmix64 of the offset's 8-byte word
    std::uint64_t z = (static_cast<std::uint64_t>(offset / 8) + 1) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<std::uint8_t>(z >> (8 * (offset % 8)));
}

HostileServer::HostileServer(Script script)
    : m_script(script), m_listener(ListenOnLoopback()), m_port(PortOf(m_listener)),
      m_thread([this] { Run(); })
{ }

HostileServer::~HostileServer()
{
    Stop();
}

void HostileServer::Stop()
{
    std::lock_guard stopLock(m_stopMutex);
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0) {
        ::close(m_listener);
        m_listener = -1;
    }
}

std::vector<std::uint8_t> HostileServer::Sent() const
{
    std::lock_guard lock(m_mutex);
    return m_sent;
}

std::vector<std::uint8_t> HostileServer::Received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::size_t HostileServer::Unread() const
{
    std::lock_guard lock(m_mutex);
    int unread = 0;
    if (m_connection < 0 || ::ioctl(m_connection, SIOCINQ, &unread) != 0)
        return 0;
    return static_cast<std::size_t>(unread);
}

void HostileServer::Run()
{
    if (m_script.behaviour == Behaviour::NeverAccept) {
        while (!m_stop.load())
            std::this_thread::sleep_for(kPoll);
        return;
    }
    const int fd = AcceptOne();
    if (fd < 0)
        return;
    const auto until = Clock::now() + m_script.duration;
    switch (m_script.behaviour) {
    case Behaviour::Flood:
    case Behaviour::OneByteAtATime:
        if (m_script.behaviour == Behaviour::Flood ? Flood(fd, until) : Trickle(fd, until))
            ::shutdown(fd, SHUT_WR);
        m_finished.store(true);
        KeepReadingUntilStopped(fd);
        break;
    case Behaviour::ResetAfterBytes:
    case Behaviour::ResetMidFlood:
        if (m_script.behaviour == Behaviour::ResetAfterBytes) {
            if (SendAll(fd, m_script.bytes))
                WaitDelivered(fd);
        } else {
            Flood(fd, until);
        }
        m_acknowledgedAtReset.store(Sent().size() - NotYetAcknowledged(fd));
        Reset(fd);
        m_finished.store(true);
        return;
    case Behaviour::CloseAtOnce: {
        std::lock_guard lock(m_mutex);
        ::close(fd);
        m_connection = -1;
        m_finished.store(true);
        return;
    }
    case Behaviour::ResetAtOnce:
        Reset(fd);
        m_finished.store(true);
        return;
    case Behaviour::NeverRead:
    case Behaviour::NeverAccept:
        while (!m_stop.load())
            std::this_thread::sleep_for(kPoll);
        break;
    }
    Reset(fd);
}

int HostileServer::AcceptOne()
{
    short revents = 0;
    do {
        if (!Await(m_listener, POLLIN, kPoll, revents))
            return -1;
    } while ((revents & POLLIN) == 0);
    const int fd = ::accept(m_listener, nullptr, nullptr);
    if (fd < 0)
        return -1;
    if (m_script.sendBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &m_script.sendBuffer, sizeof m_script.sendBuffer);
    std::lock_guard lock(m_mutex);
    m_connection = fd;
    m_accepted.store(true);
    return fd;
}

bool HostileServer::Await(int fd, short events, milliseconds timeout, short &revents)
{
    revents = 0;
    if (m_stop.load())
        return false;
    pollfd entry {fd, events, 0};
    if (::poll(&entry, 1, static_cast<int>(timeout.count())) > 0)
        revents = entry.revents;
    return !m_stop.load();
}

bool HostileServer::ReadWhatIsThere(int fd)
{
    std::uint8_t buffer[65536];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
        std::lock_guard lock(m_mutex);
        m_received.insert(m_received.end(), buffer, buffer + n);
        return true;
    }
    return n < 0 && WouldBlock();
}

void HostileServer::RecordSent(const std::uint8_t *bytes, std::size_t count)
{
    std::lock_guard lock(m_mutex);
    m_sent.insert(m_sent.end(), bytes, bytes + count);
}

bool HostileServer::Flood(int fd, Clock::time_point until)
{
    std::vector<std::uint8_t> chunk(16384);
    while (Clock::now() < until) {
        short revents = 0;
        if (!Await(fd, POLLIN | POLLOUT, kPoll, revents))
            return false;
        if ((revents & POLLIN) != 0 && !ReadWhatIsThere(fd))
            return false;
        if ((revents & (POLLERR | POLLHUP)) != 0)
            return false;
        if ((revents & POLLOUT) == 0)
            continue;
        const std::size_t offset = Sent().size();
        for (std::size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = PatternByte(offset + i);
        const ssize_t n = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            RecordSent(chunk.data(), static_cast<std::size_t>(n));
        else if (n < 0 && !WouldBlock())
            return false;
    }
    return true;
}

bool HostileServer::Trickle(int fd, Clock::time_point until)
{
    // Without this the stack would gather the bytes back into segments.
    const int noDelay = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    for (std::size_t i = 0; Clock::now() < until; ++i) {
        short revents = 0;
        if (!Await(fd, POLLOUT, kPoll, revents) || (revents & (POLLERR | POLLHUP)) != 0)
            return false;
        if ((revents & POLLOUT) == 0)
            continue;
        const std::uint8_t byte = PatternByte(Sent().size());
        const ssize_t n = ::send(fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n == 1)
            RecordSent(&byte, 1);
        else if (n < 0 && !WouldBlock())
            return false;
        const auto pauseEnd = Clock::now() + milliseconds(kTricklePausesMs[i % 4]);
        do {
            const auto left = std::chrono::ceil<milliseconds>(pauseEnd - Clock::now());
            if (!Await(fd, POLLIN, std::max(left, milliseconds(0)), revents))
                return false;
            if ((revents & POLLIN) != 0 && !ReadWhatIsThere(fd))
                return false;
        } while (Clock::now() < pauseEnd);
    }
    return true;
}

bool HostileServer::SendAll(int fd, std::size_t count)
{
    while (Sent().size() < count) {
        short revents = 0;
        if (!Await(fd, POLLOUT, kPoll, revents) || (revents & (POLLERR | POLLHUP)) != 0)
            return false;
        const std::size_t offset = Sent().size();
        std::vector<std::uint8_t> rest(count - offset);
        for (std::size_t i = 0; i < rest.size(); ++i)
            rest[i] = PatternByte(offset + i);
        const ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            RecordSent(rest.data(), static_cast<std::size_t>(n));
        else if (n < 0 && !WouldBlock())
            return false;
    }
    return true;
}

bool HostileServer::WaitDelivered(int fd)
{
    while (NotYetAcknowledged(fd) > 0) {
        short revents = 0;
        if (!Await(fd, POLLIN, milliseconds(5), revents))
            return false;
        if ((revents & POLLIN) != 0 && !ReadWhatIsThere(fd))
            return false;
    }
    return true;
}

void HostileServer::KeepReadingUntilStopped(int fd)
{
    short revents = 0;
    while (Await(fd, POLLIN, kPoll, revents)) {
        if ((revents & POLLIN) != 0 && !ReadWhatIsThere(fd))
            return;
    }
}

void HostileServer::Reset(int fd)
{
    std::lock_guard lock(m_mutex);
    const linger abortive {1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::close(fd);
    m_connection = -1;
}

} // namespace hostile
