/*
 * Turns each traffic report into one observer call. The time stamp is taken and the call made
 * under one mutex, which is not recursive, so an observer must not call back into the tap from
 * inside a report. With no observer set, a report is dropped.
 */
#include "net/traffic_tap.h"

#include "platform/sockets/socket_calls.h"

namespace net {

namespace {

Ipv4Endpoint FromSockaddr(const sockaddr_in &in)
{
    return {ntohl(in.sin_addr.s_addr), ntohs(in.sin_port)};
}

} // namespace

ConnectionEnds EndsOf(platform::SOCKET s)
{
    ConnectionEnds ends;
    sockaddr_in local {};
    int length = sizeof local;
    if (platform::getsockname(s, reinterpret_cast<sockaddr *>(&local), &length) == 0
        && local.sin_family == AF_INET)
        ends.local = FromSockaddr(local);
    sockaddr_in remote {};
    // getsockname overwrote length with the size it wrote, so it is set again for the second
    // buffer.
    length = sizeof remote;
    if (platform::getpeername(s, reinterpret_cast<sockaddr *>(&remote), &length) == 0
        && remote.sin_family == AF_INET)
        ends.remote = FromSockaddr(remote);
    return ends;
}

void TrafficTap::SetObserver(TrafficObserver *observer)
{
    const std::lock_guard lock(m_mutex);
    m_observer = observer;
}

void TrafficTap::Connected(platform::SOCKET s)
{
    // Read before the lock is taken, so the system calls do not hold up a report from the other
    // thread.
    const ConnectionEnds ends = EndsOf(s);
    const std::lock_guard lock(m_mutex);
    if (m_observer != nullptr)
        m_observer->OnConnected(TrafficClock::now(), ends);
}

void TrafficTap::Sending(const std::uint8_t *bytes, std::size_t count)
{
    const std::lock_guard lock(m_mutex);
    // The span only views the caller's buffer; an observer that keeps the bytes has to copy them
    // during the call.
    if (m_observer != nullptr)
        m_observer->OnSent(TrafficClock::now(), {bytes, count});
}

void TrafficTap::SendCut(std::size_t taken)
{
    const std::lock_guard lock(m_mutex);
    if (m_observer != nullptr)
        m_observer->OnSendCut(taken);
}

void TrafficTap::Received(const std::uint8_t *bytes, std::size_t count)
{
    const std::lock_guard lock(m_mutex);
    if (m_observer != nullptr)
        m_observer->OnReceived(TrafficClock::now(), {bytes, count});
}

void TrafficTap::Disconnected()
{
    const std::lock_guard lock(m_mutex);
    if (m_observer != nullptr)
        m_observer->OnDisconnected(TrafficClock::now());
}

} // namespace net
