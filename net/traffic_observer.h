// What a watcher of the connection sees: every block sent and received, as raw bytes with the time
// it passed, and the start and end of each connection with its real addresses. The window's
// inspector is one such watcher; the connection code knows it only through this interface.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace net {

// Wall-clock time: rows show it to the operator and captures store it.
using TrafficClock = std::chrono::system_clock;

struct Ipv4Endpoint
{
    std::uint32_t address = 0; // host byte order
    std::uint16_t port = 0;
    bool operator==(const Ipv4Endpoint &) const = default;
};

struct ConnectionEnds
{
    Ipv4Endpoint local;
    Ipv4Endpoint remote;
};

// Called from the window thread (connect, sends) and from the receive worker (receives, the end of
// a connection), one call at a time, in the order of their times. A call must return quickly and
// never wait for the window thread, which may be waiting for the worker.
class TrafficObserver
{
public:
    virtual void OnConnected(TrafficClock::time_point at, const ConnectionEnds &ends) = 0;
    // One frame, reported and stamped before its first byte is handed to the socket: the worker
    // may hear the reply before the send returns, and must not report it ahead of its request.
    virtual void OnSent(TrafficClock::time_point at, std::span<const std::uint8_t> bytes) = 0;
    // The frame last reported by OnSent went out only in part: the socket took its first `taken`
    // bytes (none at all when 0). From the thread that sent it, before that thread reports
    // anything else.
    virtual void OnSendCut(std::size_t taken) = 0;
    // One receive's bytes.
    virtual void OnReceived(TrafficClock::time_point at, std::span<const std::uint8_t> bytes) = 0;
    // The receive that ended the connection failed (or the server closed it).
    virtual void OnDisconnected(TrafficClock::time_point at) = 0;

protected:
    ~TrafficObserver() = default;
};

} // namespace net
