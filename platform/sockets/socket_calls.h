// The Winsock calls the connection code makes, under their Winsock names, over POSIX sockets or
// over Winsock 2 itself. This is the only file that knows which of the two it is built on.
//
// getaddrinfo, freeaddrinfo, htons, htonl and ntohl are the same on both and are used as the system
// declares them. What differs is wrapped here: the handle type, closesocket, the socket's own and
// its peer's address, a send that cannot kill the process, socket creation that never hands out
// descriptor 0, and waking a receiver.
// Native gives the system's own handle for the calls that are not wrapped (tests use it too).
#pragma once

#include "platform/sockets/socket_handle.h"

#include <cstddef>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef _WIN32

inline bool StartSocketLibrary()
{
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

inline ::SOCKET Native(SOCKET s)
{
    return static_cast<::SOCKET>(s);
}

inline SOCKET socket(int af, int type, int protocol)
{
    // Not INVALID_SOCKET: that macro casts to SOCKET, which in this namespace is our signed one.
    constexpr ::SOCKET kWinsockInvalid = ~::SOCKET {0};
    const ::SOCKET s = ::socket(af, type, protocol);
    return s == kWinsockInvalid ? kInvalidSocket : static_cast<SOCKET>(s);
}

inline int connect(SOCKET s, const sockaddr *name, int nameLength)
{
    return ::connect(Native(s), name, nameLength);
}

inline int send(SOCKET s, const char *buffer, int length, int flags)
{
    return ::send(Native(s), buffer, length, flags);
}

inline int recv(SOCKET s, char *buffer, int length, int flags)
{
    return ::recv(Native(s), buffer, length, flags);
}

inline int closesocket(SOCKET s)
{
    return ::closesocket(Native(s));
}

inline int getsockname(SOCKET s, sockaddr *name, int *nameLength)
{
    return ::getsockname(Native(s), name, nameLength);
}

inline int getpeername(SOCKET s, sockaddr *name, int *nameLength)
{
    return ::getpeername(Native(s), name, nameLength);
}

// A send that the peer leaves unread for this long fails instead of blocking on.
inline void SetSendTimeout(SOCKET s, int milliseconds)
{
    const DWORD timeout = static_cast<DWORD>(milliseconds);
    ::setsockopt(Native(s), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char *>(&timeout),
        sizeof timeout);
}

// Winsock's shutdown does not end a recv already blocked in another thread; cancelling the
// socket's pending I/O does, and the shutdown makes every later recv fail at once.
inline void ShutdownReceiving(SOCKET s)
{
    ::shutdown(Native(s), SD_RECEIVE);
    CancelIoEx(reinterpret_cast<HANDLE>(Native(s)), nullptr);
}

#else

inline bool StartSocketLibrary()
{
    return true;
}

inline int Native(SOCKET s)
{
    return static_cast<int>(s);
}

inline SOCKET socket(int af, int type, int protocol)
{
    int fd = ::socket(af, type, protocol);
    if (fd == 0) {
        // With stdin closed the kernel hands out descriptor 0, which the program reads as
        // "no connection"; move the socket to the lowest free descriptor above it.
        const int moved = ::fcntl(fd, F_DUPFD, 1);
        ::close(fd);
        fd = moved;
    }
#if !defined(MSG_NOSIGNAL) && defined(SO_NOSIGPIPE)
    if (fd > 0) {
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
    }
#endif
    return fd < 0 ? kInvalidSocket : fd;
}

inline int connect(SOCKET s, const sockaddr *name, int nameLength)
{
    return ::connect(Native(s), name, static_cast<socklen_t>(nameLength));
}

// A send on a connection the peer has reset must fail, as on Winsock, not raise SIGPIPE. A signal
// that arrives before any byte went out is not a socket error either, so the call is made again.
inline int send(SOCKET s, const char *buffer, int length, int flags)
{
#ifdef MSG_NOSIGNAL
    flags |= MSG_NOSIGNAL;
#endif
    ssize_t sent;
    do {
        sent = ::send(Native(s), buffer, static_cast<std::size_t>(length), flags);
    } while (sent < 0 && errno == EINTR);
    return static_cast<int>(sent);
}

inline int recv(SOCKET s, char *buffer, int length, int flags)
{
    ssize_t received;
    do {
        received = ::recv(Native(s), buffer, static_cast<std::size_t>(length), flags);
    } while (received < 0 && errno == EINTR);
    return static_cast<int>(received);
}

inline int closesocket(SOCKET s)
{
    return ::close(Native(s));
}

inline int getsockname(SOCKET s, sockaddr *name, int *nameLength)
{
    socklen_t length = static_cast<socklen_t>(*nameLength);
    const int result = ::getsockname(Native(s), name, &length);
    *nameLength = static_cast<int>(length);
    return result;
}

inline int getpeername(SOCKET s, sockaddr *name, int *nameLength)
{
    socklen_t length = static_cast<socklen_t>(*nameLength);
    const int result = ::getpeername(Native(s), name, &length);
    *nameLength = static_cast<int>(length);
    return result;
}

// A send that the peer leaves unread for this long fails (EAGAIN) instead of blocking on.
inline void SetSendTimeout(SOCKET s, int milliseconds)
{
    timeval timeout {};
    timeout.tv_sec = milliseconds / 1000;
    timeout.tv_usec = static_cast<suseconds_t>(milliseconds % 1000) * 1000;
    ::setsockopt(Native(s), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

// A recv blocked in another thread returns 0 at once, and so does every later one once the queued
// bytes are taken.
inline void ShutdownReceiving(SOCKET s)
{
    ::shutdown(Native(s), SHUT_RD);
}

#endif

} // namespace platform
