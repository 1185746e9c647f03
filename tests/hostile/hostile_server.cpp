// The misbehaving server's thread: listening, accepting, and running the behaviour to its end.
#include "tests/hostile/hostile_server.h"

#include "tests/support/loopback_server.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace hostile {

namespace {

// A backlog of one: the window is the only client, and a server that never accepts should hold no
// more than it must.
constexpr int kBacklog = 1;

} // namespace

std::size_t NotYetAcknowledged(int fd)
{
    int queued = 0;
    // SIOCOUTQ counts all that is still in the send queue, so bytes the stack has not put on the
    // wire yet are in the figure beside those sent and unacknowledged.
    return ::ioctl(fd, SIOCOUTQ, &queued) == 0 ? static_cast<std::size_t>(queued) : 0;
}

// ListenOnLoopback fills in m_port, which must already be initialised by then. The thread starts
// last: m_thread is declared after the members Run() uses, so Run() finds them all constructed. A
// member Run() needs must stay declared above m_thread.
HostileServer::HostileServer(Script script)
    : m_script(script),
      m_listener(static_cast<int>(testsupport::ListenOnLoopback(kBacklog, m_port))),
      m_thread([this] { Run(); })
{ }

HostileServer::~HostileServer()
{
    Stop();
}

void HostileServer::Stop()
{
    // Held across the join, so a second caller waits for the first and then finds nothing left to
    // do. It has to be another mutex than m_mutex, which the server's thread may still take on its
    // way out; holding that one here would deadlock. The server's thread must not call Stop(), as
    // it would join itself.
    std::lock_guard stopLock(m_stopMutex);
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
    // Closed only after the join, since the thread may be polling or accepting on this descriptor
    // until then. The -1 keeps a later Stop() from closing a number the process has reused.
    if (m_listener >= 0) {
        ::close(m_listener);
        m_listener = -1;
    }
}

std::vector<std::uint8_t> HostileServer::Sent() const
{
    std::lock_guard lock(m_mutex);
    return m_sent;
}

std::vector<std::uint8_t> HostileServer::Received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::size_t HostileServer::Unread() const
{
    // The lock spans the ioctl, so CloseAtOnce cannot close the descriptor between the check and
    // its use.
    std::lock_guard lock(m_mutex);
    int unread = 0;
    if (m_connection < 0 || ::ioctl(m_connection, SIOCINQ, &unread) != 0)
        return 0;
    return static_cast<std::size_t>(unread);
}

void HostileServer::Run()
{
    if (m_script.behaviour == Behaviour::NeverAccept) {
        while (!m_stop.load())
            std::this_thread::sleep_for(kPoll);
        return;
    }
    const int fd = AcceptOne();
    if (fd < 0)
        return;
    // The duration runs from the accept, not from construction, so a slow client does not shorten
    // the stream.
    const auto until = Clock::now() + m_script.duration;
    switch (m_script.behaviour) {
    case Behaviour::Flood:
    case Behaviour::OneByteAtATime:
        // A true result means the connection is still up: only the sending side is shut, the
        // client sees the end of the stream, and the server goes on reading what it sends until
        // Stop().
        if (m_script.behaviour == Behaviour::Flood ? Flood(fd, until) : Trickle(fd, until))
            ::shutdown(fd, SHUT_WR);
        m_finished.store(true);
        KeepReadingUntilStopped(fd);
        break;
    case Behaviour::ResetAfterBytes:
    case Behaviour::ResetMidFlood:
        if (m_script.behaviour == Behaviour::ResetAfterBytes) {
            // If sending fails there is nothing to wait for, but the reset and the finished flag
            // follow all the same.
            if (SendAll(fd, m_script.bytes))
                WaitDelivered(fd);
        } else {
            Flood(fd, until);
        }
        ResetCountingAcknowledged(fd);
        m_finished.store(true);
        return;
    case Behaviour::CloseAtOnce: {
        // Closing and clearing m_connection under one lock keeps Unread() off a closed descriptor.
        // The return skips the Reset() at the end, which would act on that descriptor again.
        std::lock_guard lock(m_mutex);
        ::close(fd);
        m_connection = -1;
        m_finished.store(true);
        return;
    }
    case Behaviour::ResetAtOnce:
        Reset(fd);
        m_finished.store(true);
        return;
    case Behaviour::NeverRead:
    case Behaviour::NeverAccept:
        while (!m_stop.load())
            std::this_thread::sleep_for(kPoll);
        break;
    }
    // Reached once a stop was requested, by the behaviours that keep their connection until then;
    // the others have ended theirs and returned.
    Reset(fd);
}

int HostileServer::AcceptOne()
{
    short revents = 0;
    do {
        // Await() returns true with revents 0 when a slice of kPoll passes without a client, so
        // the loop goes round again; false means a stop, and a client waiting at that moment is
        // not accepted.
        if (!Await(m_listener, POLLIN, kPoll, revents))
            return -1;
    } while ((revents & POLLIN) == 0);
    const int fd = ::accept(m_listener, nullptr, nullptr);
    if (fd < 0)
        return -1;
    if (m_script.sendBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &m_script.sendBuffer, sizeof m_script.sendBuffer);
    // m_connection is set before m_accepted, so a test that has seen Accepted() return true can
    // rely on Unread() having had its descriptor.
    std::lock_guard lock(m_mutex);
    m_connection = fd;
    m_accepted.store(true);
    return fd;
}

bool HostileServer::Await(int fd, short events, milliseconds timeout, short &revents)
{
    revents = 0;
    if (m_stop.load())
        return false;
    pollfd entry {fd, events, 0};
    if (::poll(&entry, 1, static_cast<int>(timeout.count())) > 0)
        revents = entry.revents;
    // The stop request is read again after the poll, so one made during the wait counts even if
    // events arrived. True with revents 0 means that poll reported nothing in time.
    return !m_stop.load();
}

} // namespace hostile
