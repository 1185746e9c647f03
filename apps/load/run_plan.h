// The run's command-line options, and the load plan made of them: every choice checked and made
// before anything connects, a refusal naming the option (or the fleet file's field) otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/invocation/key_sources.h"
#include "apps/load/runner/load_plan.h"

namespace loadcmd {

struct RunOptions
{
    std::string host = "127.0.0.1";
    std::optional<std::uint16_t> port; // required, as are terminals and imeiStart without fleet
    std::optional<std::uint64_t> terminals;
    std::string imeiStart;
    invocation::KeyChoice key;
    std::optional<std::string> keysFile;
    double ramp = 0;
    std::optional<double> heartbeat;
    std::optional<double> positionEvery;
    std::optional<std::string> routeFile;
    std::optional<double> duration;
    bool reconnect = false;
    std::optional<double> stormAt;
    std::optional<double> stormShare;
    std::size_t offlineBuffer = 100;
    std::optional<double> linkRate;
    std::optional<double> linkDelay;
    std::optional<double> linkJitter;
    std::optional<std::string> fleetFile;
    bool inFlight = false;
    double replyTimeout = 5;
    double connectTimeout = 10;
    std::optional<unsigned> threads; // none: one per core
    std::vector<std::string> sourceAddresses;
    std::optional<std::string> shard;
    std::optional<std::string> reportFile;
    bool shardStatus = false; // a shard started by the run itself: status lines on stdout
};

// On a refusal, message says why. automaticShards: more than 1 when the run needs that many
// processes of its own; the plan then lists no terminals (each shard plans its own), and
// shard.imeiRanges says which.
std::optional<loadrun::LoadPlan> MakePlan(
    const RunOptions &options, std::string &message, std::uint64_t &automaticShards);

} // namespace loadcmd
