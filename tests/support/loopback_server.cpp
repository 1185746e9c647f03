#include "tests/support/loopback_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// A socket of 127.0.0.1 on an ephemeral port; the port is written to port.
int BindLoopback(std::uint16_t &port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("bind to 127.0.0.1 failed");
    }
    port = ntohs(address.sin_port);
    return fd;
}

// Waits until fd is ready for events or the deadline passes; true when ready.
bool WaitReady(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
        pollfd entry {fd, events, 0};
        const int ready
            = ::poll(&entry, 1, static_cast<int>(std::max<milliseconds::rep>(left.count(), 0)));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

LoopbackPeer::LoopbackPeer(int fd) : m_fd(fd) { }

LoopbackPeer::~LoopbackPeer()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool LoopbackPeer::ReadSome(milliseconds timeout)
{
    if (m_fd < 0 || m_clientClosed)
        return false;
    if (!WaitReady(m_fd, POLLIN, Clock::now() + timeout))
        return true;
    std::uint8_t buffer[65536];
    const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
    if (n > 0) {
        m_received.insert(m_received.end(), buffer, buffer + n);
        return true;
    }
    if (n < 0 && errno == EINTR)
        return true;
    m_clientClosed = true;
    return false;
}

bool LoopbackPeer::WaitForBytes(std::size_t count, milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (m_received.size() < count && Clock::now() < deadline) {
        if (!ReadSome(std::chrono::ceil<milliseconds>(deadline - Clock::now())))
            break;
    }
    return m_received.size() >= count;
}

bool LoopbackPeer::WaitForClientClose(milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (!m_clientClosed && m_fd >= 0 && Clock::now() < deadline)
        ReadSome(std::chrono::ceil<milliseconds>(deadline - Clock::now()));
    return m_clientClosed;
}

bool LoopbackPeer::Send(std::span<const std::uint8_t> bytes, milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (!bytes.empty()) {
        if (m_fd < 0 || !WaitReady(m_fd, POLLOUT, deadline))
            return false;
        const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (sent <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(sent));
    }
    return true;
}

void LoopbackPeer::Close()
{
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_WR);
}

void LoopbackPeer::Reset()
{
    if (m_fd < 0)
        return;
    const linger abortive {1, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::close(m_fd);
    m_fd = -1;
}

std::uint16_t LoopbackPeer::ClientPort() const
{
    sockaddr_in address {};
    socklen_t length = sizeof address;
    if (m_fd < 0 || ::getpeername(m_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

LoopbackServer::LoopbackServer() : m_fd(BindLoopback(m_port))
{
    if (::listen(m_fd, 8) != 0) {
        ::close(m_fd);
        throw std::runtime_error("listen failed");
    }
}

LoopbackServer::~LoopbackServer()
{
    ::close(m_fd);
}

std::unique_ptr<LoopbackPeer> LoopbackServer::Accept(milliseconds timeout)
{
    if (!WaitReady(m_fd, POLLIN, Clock::now() + timeout))
        return nullptr;
    const int fd = ::accept(m_fd, nullptr, nullptr);
    return fd < 0 ? nullptr : std::make_unique<LoopbackPeer>(fd);
}

RefusingPort::RefusingPort() : m_fd(BindLoopback(m_port)) { }

RefusingPort::~RefusingPort()
{
    ::close(m_fd);
}

} // namespace testsupport
