// A bound on something a test cannot interrupt from its own thread: a click that blocks the window
// thread in a send, or a window that does not finish closing. If the watched span is still going
// when the limit passes, onExpiry runs on the watchdog's thread: it can unblock the span (reset the
// server) so the test can fail with a message, or end the process so nothing hangs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace hostile {

class Watchdog
{
public:
    Watchdog(std::chrono::milliseconds limit, std::function<void()> onExpiry);
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;
    ~Watchdog(); // the span is over; onExpiry, if it started, has finished

    bool Fired() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_over = false;
    bool m_fired = false;
    std::thread m_thread;
};

// An onExpiry that names what did not finish and aborts the process.
std::function<void()> AbortNaming(std::string what);

} // namespace hostile
