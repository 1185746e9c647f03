// A load run with every choice made: which terminals (IMEI and key each), where they connect,
// what they send and when, how many threads, and for how long. The command line builds it; tests
// build it directly.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <asio/ip/address_v4.hpp>

#include "apps/load/report/load_report.h"
#include "apps/load/runner/fleet_file.h"
#include "protocol/key_text.h"
#include "route/route.h"
#include "session/link_pacer.h"
#include "session/terminal_basics.h"

namespace loadrun {

struct PlannedTerminal
{
    std::int64_t imei = 0;
    protocol::KeyText keyText {};
    std::uint32_t group = 0; // in LoadPlan::groups, when there are groups
};

// Resets the connections of a share of the terminals at once, at a time into the run.
struct StormPlan
{
    session::Duration at {};
    double share = 1; // 0 < share <= 1
};

// Whether the terminal at this index of the run is one a storm of this share resets: the share is
// spread evenly over the run's order, so 0.25 takes every fourth terminal.
inline bool InStorm(std::size_t index, double share)
{
    const auto before = static_cast<std::uint64_t>(static_cast<double>(index) * share);
    const auto through = static_cast<std::uint64_t>(static_cast<double>(index + 1) * share);
    return through > before;
}

struct LoadPlan
{
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;
    std::vector<PlannedTerminal> terminals;
    double rampPerSecond = 0; // 0: all at once
    std::optional<session::Duration> heartbeatEvery;
    std::optional<session::Duration> positionEvery; // with route
    std::optional<route::Route> route;
    std::optional<session::Duration> duration; // none: until stopped
    bool reconnect = false; // a storm reconnects its terminals whatever this says
    std::optional<StormPlan> storm;
    // Positions each terminal keeps while its link is down, uploaded after its next login (with
    // a route and reconnecting); 0: none.
    std::size_t offlinePositions = 0;
    session::LinkOptions link; // every terminal's writes paced as on a slow link
    // A mixed fleet (--fleet): each terminal's group gives its intervals, route, link and outages
    // instead of the fields above; offlinePositions stays the default of a group without its own.
    std::vector<FleetGroup> groups;
    // Each terminal sends its next heartbeat as soon as the last frame is answered (or timed
    // out): a closed loop with one frame in flight, for peak round trips per second.
    bool keepOneInFlight = false;
    session::Duration replyTimeout = std::chrono::seconds(5);
    session::Duration connectTimeout = std::chrono::seconds(10);
    unsigned threads = 1;
    std::vector<asio::ip::address_v4> sourceAddresses; // spread over, in turn
    bool stopOnSignals = false; // SIGINT and SIGTERM end the run (the command line's choice)
    loadreport::ShardInfo shard; // copied into the report
};

} // namespace loadrun
