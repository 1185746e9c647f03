// The few socket calls the loopback server makes that differ between POSIX sockets and Winsock,
// with handles carried as std::intptr_t (-1 for none) on both.
#pragma once

#include <cstdint>
#include <stdexcept>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace testsupport::native {

#ifdef _WIN32
using Native = SOCKET;
inline constexpr int kShutWrite = SD_SEND;

inline Native ToNative(std::intptr_t fd)
{
    return static_cast<Native>(fd);
}
inline void CloseNative(std::intptr_t fd)
{
    ::closesocket(ToNative(fd));
}
inline int PollOne(pollfd *entry, int timeout)
{
    return ::WSAPoll(entry, 1, timeout);
}
inline bool Interrupted()
{
    return ::WSAGetLastError() == WSAEINTR;
}
inline bool WouldBlock()
{
    return ::WSAGetLastError() == WSAEWOULDBLOCK;
}
// Winsock has no per-call MSG_DONTWAIT: the server's sockets never block, and every wait is a poll.
inline void MakeNonBlocking(std::intptr_t fd)
{
    u_long on = 1;
    ::ioctlsocket(ToNative(fd), FIONBIO, &on);
}
inline constexpr int kSendFlags = 0;
inline constexpr int kPeekFlags = MSG_PEEK;
// Winsock must be started before the first socket; it stays up until the process ends.
inline void StartSockets()
{
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started)
        throw std::runtime_error("WSAStartup failed");
}
#else
using Native = int;
inline constexpr int kShutWrite = SHUT_WR;

inline Native ToNative(std::intptr_t fd)
{
    return static_cast<Native>(fd);
}
inline void CloseNative(std::intptr_t fd)
{
    ::close(ToNative(fd));
}
inline int PollOne(pollfd *entry, int timeout)
{
    return ::poll(entry, 1, timeout);
}
inline bool Interrupted()
{
    return errno == EINTR;
}
inline bool WouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK;
}
inline void MakeNonBlocking(std::intptr_t) { }
inline constexpr int kSendFlags = MSG_NOSIGNAL | MSG_DONTWAIT;
inline constexpr int kPeekFlags = MSG_PEEK | MSG_DONTWAIT;
inline void StartSockets() { }
#endif

} // namespace testsupport::native
