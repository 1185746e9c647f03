// The slow link's arithmetic.
#include "session/link_pacer.h"

#include <algorithm>

namespace session {

// ReleaseAt queues each write behind the one before: at 100 bytes a second, two 50-byte writes
// handed over at 0 s are through at 0.5 s and 1 s.
LinkPacer::LinkPacer(const LinkOptions &link, std::uint64_t seed)
    : m_link(link), m_random(static_cast<std::uint_fast32_t>(seed % 2147483646u + 1))
{ }

LinkPacer::TimePoint LinkPacer::ReleaseAt(std::size_t bytes, TimePoint now)
{
    TimePoint through = std::max(now, m_free);
    if (m_link.bytesPerSecond && *m_link.bytesPerSecond > 0)
        through += Seconds(static_cast<double>(bytes) / *m_link.bytesPerSecond);
    // Stored without the delay, which postpones arrival but doesn't occupy the link.
    m_free = through;
    Duration delay = m_link.delay;
    if (m_link.jitter > Duration::zero()) {
        std::uniform_int_distribution<Duration::rep> spread(
            -m_link.jitter.count(), m_link.jitter.count());
        delay = std::max(Duration::zero(), delay + Duration(spread(m_random)));
    }
    return through + delay;
}

} // namespace session
