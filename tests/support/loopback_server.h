// A TCP server on 127.0.0.1 for tests that drive the connection code over real sockets. It is
// driven from the test thread: nothing happens in the background, every wait has a timeout, and
// every byte a connection receives is kept in the order it came. POSIX sockets or Winsock, which it
// starts for itself.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tests/support/wait_timeout.h"

namespace testsupport {

// One accepted connection, seen from the server's side.
class LoopbackPeer
{
public:
    explicit LoopbackPeer(std::intptr_t fd);
    LoopbackPeer(const LoopbackPeer &) = delete;
    LoopbackPeer &operator=(const LoopbackPeer &) = delete;
    ~LoopbackPeer();

    // Every byte received so far.
    const std::vector<std::uint8_t> &Received() const { return m_received; }

    // Bytes that have reached this end and that no read has taken yet (at most 64 KiB are
    // counted). Reads nothing.
    std::size_t Unread() const;

    // Reads until at least count bytes have been received in all; false on timeout or when the
    // client closed first.
    bool WaitForBytes(std::size_t count, milliseconds timeout = kWaitTimeout);

    // Reads (keeping the bytes) until the client closes or resets its end; false on timeout.
    bool WaitForClientClose(milliseconds timeout = kWaitTimeout);

    // Sends all of bytes; false when the connection fails or the client stops reading for longer
    // than timeout.
    bool Send(std::span<const std::uint8_t> bytes, milliseconds timeout = kWaitTimeout);

    // The server's orderly close: sends FIN. Reading goes on, so the client's own close can still
    // be seen.
    void Close();

    // Resets the connection (SO_LINGER 0, then close): the client's next receive fails.
    void Reset();

    // The client's port of this connection.
    std::uint16_t ClientPort() const;

private:
    // One read of what is there, waiting at most timeout; false when the client closed or reset.
    bool ReadSome(milliseconds timeout);

    std::intptr_t m_fd; // the system's socket handle, -1 once reset
    bool m_clientClosed = false;
    std::vector<std::uint8_t> m_received;
};

// A listening socket on an ephemeral port of 127.0.0.1.
class LoopbackServer
{
public:
    LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;
    ~LoopbackServer();

    std::uint16_t Port() const { return m_port; }

    // The next connection, or nullptr when none arrives within timeout.
    std::unique_ptr<LoopbackPeer> Accept(milliseconds timeout = kWaitTimeout);

private:
    std::intptr_t m_fd;
    std::uint16_t m_port;
};

// A port of 127.0.0.1 that is bound but not listening, so a connect to it is refused, and no other
// program can start listening on it while this object lives.
class RefusingPort
{
public:
    RefusingPort();
    RefusingPort(const RefusingPort &) = delete;
    RefusingPort &operator=(const RefusingPort &) = delete;
    ~RefusingPort();

    std::uint16_t Port() const { return m_port; }

private:
    std::intptr_t m_fd;
    std::uint16_t m_port;
};

// The raw sockets below the classes above, for servers of other kinds and for looking at a
// client's socket from outside.

// A listening socket of 127.0.0.1 on an ephemeral port, with room for backlog connections waiting
// to be accepted; its port is written to port. Throws when that fails.
std::intptr_t ListenOnLoopback(int backlog, std::uint16_t &port);

// Whether fd still names an open socket of this process.
bool IsOpen(std::intptr_t fd);

} // namespace testsupport
