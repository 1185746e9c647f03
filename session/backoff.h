// The waits between reconnection attempts: doubling from an initial delay up to a ceiling, each
// moved at random within a bounded share of itself so that many terminals dropped at once do not
// all come back in the same instant.
#pragma once

#include <cstdint>
#include <random>

#include "session/terminal_basics.h"

namespace session {

struct ReconnectPolicy
{
    bool enabled = false;
    Duration initialDelay = Seconds(0.5); // doubled after each failed attempt...
    Duration maxDelay = Seconds(30); // ...up to this
    double jitter = 0.2; // each delay is moved at random by up to this share of itself
};

class Backoff
{
public:
    Backoff(const ReconnectPolicy &policy, std::uint64_t seed);

    // The wait before the next attempt; each call doubles the one after it, up to the ceiling.
    // Never negative, never above the policy's maximum delay.
    Duration Next();

    // After a login was answered: the next wait is the initial one again.
    void Reset() { m_attempt = 0; }

private:
    ReconnectPolicy m_policy;
    unsigned m_attempt = 0;
    std::minstd_rand m_random;
};

} // namespace session
