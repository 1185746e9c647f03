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
// a connection), one call at a time. A call must return quickly and never wait for the window
// thread, which may be waiting for the worker.
class TrafficObserver
{
public:
    virtual void OnConnected(TrafficClock::time_point at, const ConnectionEnds &ends) = 0;
    // The bytes the socket took for one frame, in order; fewer than the frame when a send failed.
    virtual void OnSent(TrafficClock::time_point at, std::span<const std::uint8_t> bytes) = 0;
    // One receive's bytes.
    virtual void OnReceived(TrafficClock::time_point at, std::span<const std::uint8_t> bytes) = 0;
    // The receive that ended the connection failed (or the server closed it).
    virtual void OnDisconnected(TrafficClock::time_point at) = 0;

protected:
    ~TrafficObserver() = default;
};

} // namespace net
