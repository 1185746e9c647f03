// The receive worker: one thread per successful Connect that shows every block the server sends
// as hexadecimal text in the reply box, and re-enables Connect when the connection ends.
#pragma once

#include "net/connection_site.h"

#include <atomic>
#include <thread>

namespace net {

class TrafficTap;

// Receives up to 1,000 bytes at a time on site.Socket(), read anew before every receive, pauses
// 10 ms after each, and appends each block as its hex dump plus "\r\n". When a receive fails or the
// server closes the connection, re-enables Connect and returns; the socket stays open. Always 0.
unsigned ReceiveThreadProc(ConnectionSite &site);

// The window's one worker thread. Stop lets the window close while the worker runs: afterwards
// the worker makes no further call on the site.
class ReceiveWorker
{
public:
    ReceiveWorker() = default;
    ReceiveWorker(const ReceiveWorker &) = delete;
    ReceiveWorker &operator=(const ReceiveWorker &) = delete;
    ~ReceiveWorker(); // Stop()

    // Starts ReceiveThreadProc(site) on a new thread; joins a previous, finished thread first. A
    // tap, when given, hears of every block received and of the connection's end.
    void Start(ConnectionSite &site, TrafficTap *tap = nullptr);

    // Wakes the worker (shuts the socket down for reading, without closing it) and waits for it to
    // end. Safe on the window thread: the worker never waits for that thread. Does nothing when no
    // thread was started.
    void Stop();

private:
    std::thread m_thread;
    ConnectionSite *m_site = nullptr;
    std::atomic<bool> m_stopping {false};
};

} // namespace net
