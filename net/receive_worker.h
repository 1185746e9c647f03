// The receive worker: one thread per successful Connect that shows every block the server sends
// as hexadecimal text in the reply box, and re-enables Connect when the connection ends.
#pragma once

#include "net/connection_site.h"
#include "platform/sockets/socket_handle.h"

#include <atomic>
#include <thread>

namespace net {

class TrafficTap;

// The worker's body. Receives up to 1,000 bytes at a time on socket, read anew before every
// receive, pauses 10 ms after each, and appends each block to the site as its hex dump plus "\r\n".
// When a receive fails or the server closes the connection, re-enables Connect and returns; the
// socket stays open. Once stopping is set it returns after the receive under way, without a further
// call on the site. A tap, when given, hears of every block received and of the connection's end.
// Always 0.
unsigned ReceiveThreadProc(const std::atomic<platform::SOCKET> &socket, ConnectionSite &site,
    const std::atomic<bool> &stopping, TrafficTap *tap = nullptr);

// The window's one worker thread. Stop lets the window close while the worker runs: afterwards
// the worker makes no further call on the site.
class ReceiveWorker
{
public:
    ReceiveWorker() = default;
    ReceiveWorker(const ReceiveWorker &) = delete;
    ReceiveWorker &operator=(const ReceiveWorker &) = delete;
    ~ReceiveWorker(); // Stop()

    // Starts ReceiveThreadProc on a new thread; joins a previous, finished thread first. socket and
    // site must outlive the worker, or its Stop.
    void Start(const std::atomic<platform::SOCKET> &socket, ConnectionSite &site,
        TrafficTap *tap = nullptr);

    // Wakes the worker (shuts the socket down for reading, without closing it) and waits for it to
    // end. Safe on the window thread: the worker never waits for that thread. Does nothing when no
    // thread was started.
    void Stop();

private:
    std::thread m_thread;
    const std::atomic<platform::SOCKET> *m_socket = nullptr;
    std::atomic<bool> m_stopping {false};
};

} // namespace net
