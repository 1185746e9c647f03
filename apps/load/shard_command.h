// A run split into shard processes by brelvane-load itself, when one process may not open enough
// descriptors: each shard is this program again with --shard I/N and a report of its own in a
// folder of the run's; the operator sees one status line and one summary, and gets one report,
// the shards' merged. POSIX only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace loadcmd {

struct ShardedRun
{
    std::uint64_t terminals = 0; // in all shards
    std::uint64_t shards = 2;
    std::uint64_t descriptorLimit = 0; // what made the split necessary, for the operator
    std::vector<std::string> arguments; // the command line as given, without the program
    std::optional<std::string> key; // --key as given: reaches the shards by their environment
    double ramp = 0; // for the whole run
    unsigned threads = 1; // for the whole run
    std::optional<std::string> reportFile;
};

// Runs the shards to their end and returns the exit status, as a run in one process would.
int RunShardedCommand(const ShardedRun &run);

} // namespace loadcmd
