// Exponential backoff with bounded jitter.
#include "session/backoff.h"

#include <algorithm>

namespace session {

// Next works out each wait from the number of calls since the last Reset: it doubles, caps, then
// applies the jitter. The remainder plus one keeps the generator's seed between 1 and 2147483646,
// never zero.
Backoff::Backoff(const ReconnectPolicy &policy, std::uint64_t seed)
    : m_policy(policy), m_random(static_cast<std::uint_fast32_t>(seed % 2147483646u + 1))
{ }

Duration Backoff::Next()
{
    using Fractional = std::chrono::duration<double>;
    const double maxDelay = std::max(Fractional(m_policy.maxDelay).count(), 0.0);
    const double initial = std::clamp(Fractional(m_policy.initialDelay).count(), 0.0, maxDelay);
    // 2^attempt stays finite long after the ceiling is reached; stop counting there.
    double base = initial;
    // With an initial 0.5 s, the fourth call doubles three times and gives 4 s.
    for (unsigned i = 0; i < m_attempt && base < maxDelay; ++i)
        base *= 2;
    base = std::min(base, maxDelay);
    if (m_attempt < 64)
        ++m_attempt;

    const double jitter = std::clamp(m_policy.jitter, 0.0, 1.0);
    std::uniform_real_distribution<double> spread(-jitter, jitter);
    // Clamped again because jitter could lift a wait at the ceiling above it.
    const double delay = std::clamp(base * (1 + spread(m_random)), 0.0, maxDelay);
    return Seconds(delay);
}

} // namespace session
