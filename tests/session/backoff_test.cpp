// The reconnect waits: doubling up to the ceiling, jitter within its bound, back to the start after
// a connection.
#include <gtest/gtest.h>

#include "session/backoff.h"

namespace {

using session::Seconds;

double InSeconds(session::Duration d)
{
    // Converting to a double keeps the fraction, which a cast to whole seconds would cut off: 0.1
    // would become 0.
    return std::chrono::duration<double>(d).count();
}

TEST(Backoff, DoublesUpToTheCeilingWithoutJitter)
{
    session::Backoff backoff({true, Seconds(0.1), Seconds(1), 0.0}, 1);
    // The fifth wait would be 1.6 and is cut to the ceiling of 1, where it stays until Reset().
    const double expected[] = {0.1, 0.2, 0.4, 0.8, 1, 1, 1};
    for (const double wait : expected)
        EXPECT_NEAR(InSeconds(backoff.Next()), wait, 1e-9);
    backoff.Reset();
    EXPECT_NEAR(InSeconds(backoff.Next()), 0.1, 1e-9);
}

TEST(Backoff, JitterStaysWithinItsShareAndUnderTheCeiling)
{
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
        SCOPED_TRACE(seed);
        session::Backoff backoff({true, Seconds(1), Seconds(3), 0.25}, seed);
        // The bases double from 1 whatever jitter was drawn, with 4 cut to 3. A share of 0.25 lets
        // base 2 give 1.5 to 2.5, but base 3 gives 2.25 to 3, since the ceiling also holds after
        // the jitter.
        const double bases[] = {1, 2, 3, 3};
        for (const double base : bases) {
            const double wait = InSeconds(backoff.Next());
            EXPECT_GE(wait, base * 0.75 - 1e-9);
            EXPECT_LE(wait, std::min(base * 1.25, 3.0) + 1e-9);
        }
    }
}

TEST(Backoff, JitterDiffersBetweenSeeds)
{
    // The policies are equal, so the seed alone can make the waits differ.
    session::Backoff a({true, Seconds(1), Seconds(10), 0.5}, 1);
    session::Backoff b({true, Seconds(1), Seconds(10), 0.5}, 2);
    EXPECT_NE(a.Next(), b.Next());
}

TEST(Backoff, OddPoliciesGiveWaitsInRange)
{
    // An initial delay above the ceiling, a negative one, a jitter above one.
    const session::ReconnectPolicy policies[] = {
        {true, Seconds(5), Seconds(1), 0.0},
        {true, Seconds(-1), Seconds(1), 0.0},
        {true, Seconds(1), Seconds(2), 7.0},
    };
    // Just the range is checked, not exact waits. Unlimited, a jitter of 7 on a wait of 1 second
    // could reach 1 - 7 = -6 seconds.
    for (const auto &policy : policies) {
        session::Backoff backoff(policy, 3);
        for (int i = 0; i < 5; ++i) {
            const double wait = InSeconds(backoff.Next());
            EXPECT_GE(wait, 0);
            EXPECT_LE(wait, InSeconds(policy.maxDelay) + 1e-9);
        }
    }
}

} // namespace
