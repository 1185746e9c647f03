#include "tests/support/loopback_server.h"

#include <algorithm>
#include <stdexcept>

#include "tests/support/native_socket.h"

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;
using namespace native;

// A socket of 127.0.0.1 on an ephemeral port; the port is written to port.
std::intptr_t BindLoopback(std::uint16_t &port)
{
    StartSockets();
    const Native s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const auto fd = static_cast<std::intptr_t>(s); // both systems' invalid socket reads as -1
    if (fd < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(s, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(s, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        CloseNative(fd);
        throw std::runtime_error("bind to 127.0.0.1 failed");
    }
    port = ntohs(address.sin_port);
    return fd;
}

// Waits until fd is ready for events or the deadline passes; true when ready.
bool WaitReady(std::intptr_t fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
        pollfd entry {ToNative(fd), events, 0};
        const int ready
            = PollOne(&entry, static_cast<int>(std::max<milliseconds::rep>(left.count(), 0)));
        if (ready > 0)
            return true;
        if (ready == 0 || !Interrupted())
            return false;
    }
}

} // namespace

LoopbackPeer::LoopbackPeer(std::intptr_t fd) : m_fd(fd)
{
    MakeNonBlocking(m_fd);
}

LoopbackPeer::~LoopbackPeer()
{
    if (m_fd >= 0)
        CloseNative(m_fd);
}

bool LoopbackPeer::ReadSome(milliseconds timeout)
{
    if (m_fd < 0 || m_clientClosed)
        return false;
    if (!WaitReady(m_fd, POLLIN, Clock::now() + timeout))
        return true;
    char buffer[65536];
    const auto n = ::recv(ToNative(m_fd), buffer, sizeof buffer, 0);
    if (n > 0) {
        m_received.insert(m_received.end(), buffer, buffer + n);
        return true;
    }
    if (n < 0 && (Interrupted() || WouldBlock()))
        return true;
    m_clientClosed = true;
    return false;
}

std::size_t LoopbackPeer::Unread() const
{
    if (m_fd < 0)
        return 0;
    char buffer[65536];
    const auto n = ::recv(ToNative(m_fd), buffer, sizeof buffer, kPeekFlags);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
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
        const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20));
        const auto sent = ::send(
            ToNative(m_fd), reinterpret_cast<const char *>(bytes.data()), chunk, kSendFlags);
        if (sent < 0 && (Interrupted() || WouldBlock()))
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
        ::shutdown(ToNative(m_fd), kShutWrite);
}

void LoopbackPeer::Reset()
{
    if (m_fd < 0)
        return;
    const linger abortive {1, 0};
    ::setsockopt(ToNative(m_fd), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&abortive),
        sizeof abortive);
    CloseNative(m_fd);
    m_fd = -1;
}

std::uint16_t LoopbackPeer::ClientPort() const
{
    sockaddr_in address {};
    socklen_t length = sizeof address;
    if (m_fd < 0
        || ::getpeername(ToNative(m_fd), reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

std::intptr_t ListenOnLoopback(int backlog, std::uint16_t &port)
{
    const std::intptr_t fd = BindLoopback(port);
    if (::listen(ToNative(fd), backlog) != 0) {
        CloseNative(fd);
        throw std::runtime_error("listen failed");
    }
    return fd;
}

bool IsOpen(std::intptr_t fd)
{
    // Asking a closed socket for its type fails on both systems.
    int type = 0;
    socklen_t length = sizeof type;
    return fd >= 0
        && ::getsockopt(ToNative(fd), SOL_SOCKET, SO_TYPE, reinterpret_cast<char *>(&type), &length)
        == 0;
}

LoopbackServer::LoopbackServer() : m_fd(ListenOnLoopback(8, m_port)) { }

LoopbackServer::~LoopbackServer()
{
    CloseNative(m_fd);
}

std::unique_ptr<LoopbackPeer> LoopbackServer::Accept(milliseconds timeout)
{
    if (!WaitReady(m_fd, POLLIN, Clock::now() + timeout))
        return nullptr;
    const auto fd = static_cast<std::intptr_t>(::accept(ToNative(m_fd), nullptr, nullptr));
    return fd < 0 ? nullptr : std::make_unique<LoopbackPeer>(fd);
}

RefusingPort::RefusingPort() : m_fd(BindLoopback(m_port)) { }

RefusingPort::~RefusingPort()
{
    CloseNative(m_fd);
}

} // namespace testsupport
