// What the misbehaving server does on its connection: flooding, trickling, sending a count of
// bytes, reading whatever the window sends meanwhile, and resetting.
#include "tests/hostile/hostile_server.h"
#include "tests/support/loopback_server.h"

#include <algorithm>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace hostile {

namespace {

// The trickle's pauses after each byte, in turn: some bytes share a receive, others come alone.
constexpr int kTricklePausesMs[] = {0, 1, 3, 12};

bool WouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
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

void HostileServer::ResetCountingAcknowledged(int fd)
{
    m_acknowledgedAtReset.store(Sent().size() - NotYetAcknowledged(fd));
    Reset(fd);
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
