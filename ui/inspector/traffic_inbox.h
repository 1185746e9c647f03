// Where the connection's reports wait for the window thread. The worker and the send path hand
// their reports over under a lock and return at once; one queued wake-up per batch brings the
// window thread to take everything that has gathered, so a flood costs the window one call per
// batch, not one per block.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "net/traffic_observer.h"

namespace inspector {

struct TrafficEvent
{
    enum class Kind
    {
        Connected,
        Sent,
        Received,
        Disconnected
    };
    Kind kind = Kind::Sent;
    net::TrafficClock::time_point at;
    net::ConnectionEnds ends; // Connected
    std::vector<std::uint8_t> bytes; // Sent, Received
};

// Like the dialog's own queue, the reports are handed over under a standard mutex and the window
// system carries only a wake-up that holds no data of ours (a queued Qt call, a posted message), so
// ThreadSanitizer sees the whole hand-over.
class TrafficInbox : public net::TrafficObserver
{
public:
    // postWake asks the window thread, from any thread and without waiting, to call Take soon;
    // it is called once for each batch, the first report after a Take.
    explicit TrafficInbox(std::function<void()> postWake);

    // Any thread; never waits for the window thread.
    void OnConnected(net::TrafficClock::time_point at, const net::ConnectionEnds &ends) override;
    void OnSent(net::TrafficClock::time_point at, std::span<const std::uint8_t> bytes) override;
    // Cuts the frame last reported sent to what went out, or takes it back when nothing did. The
    // window thread both sends and takes, so the frame is still waiting here when its cut comes.
    void OnSendCut(std::size_t taken) override;
    void OnReceived(net::TrafficClock::time_point at, std::span<const std::uint8_t> bytes) override;
    void OnDisconnected(net::TrafficClock::time_point at) override;

    // Window thread: everything reported so far, in order.
    std::vector<TrafficEvent> Take();

private:
    void Put(TrafficEvent event);

    std::function<void()> m_postWake;
    std::mutex m_mutex;
    std::vector<TrafficEvent> m_events;
    bool m_wakePosted = false;
};

} // namespace inspector
