// A slow link played in user space, as a GPRS modem's would be: a terminal's writes leave no faster
// than the link's rate, one after the other, and each arrives after the link's delay, moved at
// random within its jitter. Pure arithmetic on the times it is handed, so tests need no clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>

#include "session/terminal_basics.h"

namespace session {

struct LinkOptions
{
    std::optional<double> bytesPerSecond; // none: as fast as the socket takes them
    Duration delay {};
    Duration jitter {}; // the delay is moved by up to this, either way (never below zero)

    bool Paced() const { return bytesPerSecond || delay > Duration::zero(); }
};

class LinkPacer
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    LinkPacer(const LinkOptions &link, std::uint64_t seed);

    // When a write of this many bytes, handed to the link at `now`, is to reach the socket: after
    // the bytes before it have been through, its own bytes' time at the rate, and the delay.
    TimePoint ReleaseAt(std::size_t bytes, TimePoint now);

private:
    LinkOptions m_link;
    TimePoint m_free {}; // when the link has carried every byte handed to it so far
    std::minstd_rand m_random;
};

} // namespace session
