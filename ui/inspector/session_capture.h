// Everything the window's connections carried since it opened, kept as TCP conversations so that it
// can be saved as a pcapng file with capture/. A session that runs long under a flood is bounded:
// past kMaxCaptureBytes the oldest finished conversations go first, and a single conversation that
// outgrows the bound keeps its beginning and records no more, so its sequence numbers stay true.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "capture/pcapng_writer.h"
#include "net/traffic_observer.h"

namespace inspector {

inline constexpr std::size_t kMaxCaptureBytes = std::size_t {32} * 1024 * 1024;

class SessionCapture
{
public:
    explicit SessionCapture(std::size_t maxBytes = kMaxCaptureBytes) : m_maxBytes(maxBytes) { }

    void Connected(net::TrafficClock::time_point at, const net::ConnectionEnds &ends);
    void Sent(net::TrafficClock::time_point at, std::span<const std::uint8_t> bytes);
    void Received(net::TrafficClock::time_point at, std::span<const std::uint8_t> bytes);
    // The server ended the connection (the window's receive failed).
    void Disconnected(net::TrafficClock::time_point at);

    // The session as a pcapng file.
    std::vector<std::uint8_t> Pcapng() const;

    const std::deque<capture::TcpConversation> &Conversations() const { return m_conversations; }
    // Bytes left out because the bound was reached.
    std::size_t BytesLeftOut() const { return m_leftOut; }

private:
    void Add(net::TrafficClock::time_point at, capture::Direction direction,
        std::span<const std::uint8_t> bytes);

    std::size_t m_maxBytes;
    std::deque<capture::TcpConversation> m_conversations;
    bool m_open = false; // the last conversation is still going
    bool m_full = false; // the open conversation reached the bound and records no more
    std::size_t m_bytes = 0;
    std::size_t m_leftOut = 0;
};

std::int64_t MicrosecondsSinceEpoch(net::TrafficClock::time_point at);

} // namespace inspector
