/*
 * Gathers traffic reports from whatever thread they come on and hands them to the window thread as
 * one list. New events go through Put, which asks for a wake-up only if none is outstanding; Take
 * empties the list and clears that mark under the same lock, so the first report after a Take
 * posts again.
 */
#include "ui/inspector/traffic_inbox.h"

#include <algorithm>
#include <iterator>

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

void TrafficInbox::OnSendCut(std::size_t taken)
{
    const std::lock_guard lock(m_mutex);
    const auto sent = std::find_if(m_events.rbegin(), m_events.rend(),
        [](const TrafficEvent &event) { return event.kind == TrafficEvent::Kind::Sent; });
    if (sent == m_events.rend())
        return;
    // A reverse iterator's base() lies one past its element, hence the step first: with Connected,
    // Sent, Received queued, sent.base() is Received and std::next(sent).base() is Sent.
    if (taken == 0)
        m_events.erase(std::next(sent).base());
    else if (taken < sent->bytes.size())
        sent->bytes.resize(taken);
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
    // Called with the lock released, so the callback never runs while holding what Take needs.
    if (postWake)
        m_postWake();
}

} // namespace inspector
