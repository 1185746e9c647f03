// The watchdog's thread.
#include "tests/hostile/watchdog.h"

#include <cstdio>
#include <cstdlib>

namespace hostile {

Watchdog::Watchdog(std::chrono::milliseconds limit, std::function<void()> onExpiry)
    : m_thread([this, limit, onExpiry = std::move(onExpiry)] {
          std::unique_lock lock(m_mutex);
          if (m_done.wait_for(lock, limit, [this] { return m_over; }))
              return;
          m_fired = true;
          lock.unlock();
          onExpiry();
      })
{ }

Watchdog::~Watchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_over = true;
    }
    m_done.notify_one();
    m_thread.join();
}

bool Watchdog::Fired() const
{
    std::lock_guard lock(m_mutex);
    return m_fired;
}

std::function<void()> AbortNaming(std::string what)
{
    return [what = std::move(what)] {
        std::fprintf(stderr, "%s did not finish in time; aborting\n", what.c_str());
        std::fflush(stderr);
        std::abort();
    };
}

} // namespace hostile
