#include "ui/inspector/session_capture.h"

namespace inspector {

namespace {

std::size_t ConversationBytes(const capture::TcpConversation &conversation)
{
    std::size_t bytes = 0;
    for (const capture::TcpSegment &segment : conversation.segments)
        bytes += segment.bytes.size();
    return bytes;
}

} // namespace

std::int64_t MicrosecondsSinceEpoch(net::TrafficClock::time_point at)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count();
}

void SessionCapture::Connected(net::TrafficClock::time_point at, const net::ConnectionEnds &ends)
{
    capture::TcpConversation conversation;
    conversation.clientAddress = ends.local.address;
    conversation.clientPort = ends.local.port;
    conversation.serverAddress = ends.remote.address;
    conversation.serverPort = ends.remote.port;
    conversation.startUs = MicrosecondsSinceEpoch(at);
    m_conversations.push_back(std::move(conversation));
    m_open = true;
    m_full = false;
}

void SessionCapture::Sent(net::TrafficClock::time_point at, std::span<const std::uint8_t> bytes)
{
    Add(at, capture::Direction::ClientToServer, bytes);
}

void SessionCapture::Received(net::TrafficClock::time_point at, std::span<const std::uint8_t> bytes)
{
    Add(at, capture::Direction::ServerToClient, bytes);
}

void SessionCapture::Disconnected(net::TrafficClock::time_point at)
{
    if (!m_open)
        return;
    capture::TcpConversation &conversation = m_conversations.back();
    conversation.closed = true;
    conversation.closedBy = capture::Direction::ServerToClient;
    conversation.closedUs = MicrosecondsSinceEpoch(at);
    m_open = false;
}

void SessionCapture::Add(net::TrafficClock::time_point at, capture::Direction direction,
    std::span<const std::uint8_t> bytes)
{
    if (!m_open || bytes.empty())
        return;
    while (m_bytes + bytes.size() > m_maxBytes && m_conversations.size() > 1) {
        m_bytes -= ConversationBytes(m_conversations.front());
        m_conversations.pop_front();
    }
    // Past the bound the rest of this conversation is left out rather than its middle, which
    // would shift every later sequence number.
    if (m_full || m_bytes + bytes.size() > m_maxBytes) {
        m_full = true;
        m_leftOut += bytes.size();
        return;
    }
    m_conversations.back().segments.push_back(
        {MicrosecondsSinceEpoch(at), direction, {bytes.begin(), bytes.end()}});
    m_bytes += bytes.size();
}

std::vector<std::uint8_t> SessionCapture::Pcapng() const
{
    const std::vector<capture::TcpConversation> conversations(
        m_conversations.begin(), m_conversations.end());
    return capture::WritePcapng(conversations);
}

} // namespace inspector
