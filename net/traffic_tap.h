// The one place the connection code reports traffic: the send path and the receive worker call the
// tap, and the tap passes each report to the observer set on it, if any. Without an observer a
// report costs one lock.
#pragma once

#include "net/traffic_observer.h"
#include "platform/sockets/socket_handle.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace net {

class TrafficTap
{
public:
    // Any thread. Once it returns the previous observer is called no more, so it may go away.
    void SetObserver(TrafficObserver *observer);

    // After a successful connect: reads the connection's local and remote address and port.
    void Connected(platform::SOCKET s);
    // Before a frame goes out: stamps it and reports it whole.
    void Sending(const std::uint8_t *bytes, std::size_t count);
    // After it went, when the socket took only the first `taken` of its bytes.
    void SendCut(std::size_t taken);
    void Received(const std::uint8_t *bytes, std::size_t count);
    void Disconnected();

private:
    // Held while a report is stamped and passed on, so reports reach the observer in the order of
    // their times, and SetObserver can wait a call out.
    std::mutex m_mutex;
    TrafficObserver *m_observer = nullptr;
};

// The local and remote ends of a connected IPv4 socket; zeros where the system cannot say.
ConnectionEnds EndsOf(platform::SOCKET s);

} // namespace net
