#include "ui/inspector/traffic_inbox.h"

namespace inspector {

TrafficInbox::TrafficInbox(std::function<void()> postWake) : m_postWake(std::move(postWake)) { }

void TrafficInbox::OnConnected(net::TrafficClock::time_point at, const net::ConnectionEnds &ends)
{
    Put({TrafficEvent::Kind::Connected, at, ends, {}});
}

void TrafficInbox::OnSent(net::TrafficClock::time_point at, std::span<const std::uint8_t> bytes)
{
    Put({TrafficEvent::Kind::Sent, at, {}, {bytes.begin(), bytes.end()}});
}

void TrafficInbox::OnReceived(net::TrafficClock::time_point at, std::span<const std::uint8_t> bytes)
{
    Put({TrafficEvent::Kind::Received, at, {}, {bytes.begin(), bytes.end()}});
}

void TrafficInbox::OnDisconnected(net::TrafficClock::time_point at)
{
    Put({TrafficEvent::Kind::Disconnected, at, {}, {}});
}

std::vector<TrafficEvent> TrafficInbox::Take()
{
    std::vector<TrafficEvent> events;
    const std::lock_guard lock(m_mutex);
    events.swap(m_events);
    m_wakePosted = false;
    return events;
}

void TrafficInbox::Put(TrafficEvent event)
{
    bool postWake = false;
    {
        const std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
        postWake = !m_wakePosted;
        m_wakePosted = true;
    }
    if (postWake)
        m_postWake();
}

} // namespace inspector
