// What a probe run is told: the server, the terminals' identities and key, and the bounds on every
// wait and count, so no scenario waits or sends without a limit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "apps/probe/probe_link.h"

namespace probe {

struct ProbeSettings
{
    LinkSetup link;
    std::int64_t imei = 860000000000001; // the scenarios' terminal
    std::int64_t canaryImei = 860000000000002; // the canary's own
    Duration replyTimeout = session::Seconds(5);
    Duration byteDelay = session::Seconds(0.05); // the slow link's pace, and the split's pause
    Duration idleLimit = session::Seconds(30); // the longest a scenario waits for a close
    double churnPerSecond = 50;
    Duration churnFor = session::Seconds(2);
    std::size_t burst = 100;
};

// Another IMEI near imei, k away, staying within a login's 64 bits.
std::int64_t OtherImei(std::int64_t imei, std::int64_t k);

} // namespace probe
