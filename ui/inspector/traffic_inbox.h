// Where the connection's reports wait for the window thread. The worker and the send path hand
// their reports over under a lock and return at once; one queued wake-up per batch brings the
// window thread to take everything that has gathered, so a flood costs the window one call per
// batch, not one per block.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include <QObject>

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

// Like the dialog's own queue, the reports are handed over under a standard mutex and Qt carries
// only a wake-up that holds no data of ours, so ThreadSanitizer sees the whole hand-over.
class TrafficInbox : public QObject, public net::TrafficObserver
{
    Q_OBJECT

public:
    // Made on the window thread; arrived runs there after reports have come in.
    explicit TrafficInbox(std::function<void()> arrived);

    // Any thread; never waits for the window thread.
    void OnConnected(net::TrafficClock::time_point at, const net::ConnectionEnds &ends) override;
    void OnSent(net::TrafficClock::time_point at, std::span<const std::uint8_t> bytes) override;
    void OnReceived(net::TrafficClock::time_point at, std::span<const std::uint8_t> bytes) override;
    void OnDisconnected(net::TrafficClock::time_point at) override;

    // Window thread: everything reported so far, in order.
    std::vector<TrafficEvent> Take();

private:
    void Put(TrafficEvent event);
    Q_INVOKABLE void Wake();

    std::function<void()> m_arrived;
    std::mutex m_mutex;
    std::vector<TrafficEvent> m_events;
    bool m_wakePosted = false;
};

} // namespace inspector
