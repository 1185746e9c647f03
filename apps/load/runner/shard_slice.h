// Which terminals one shard plays: the I-th of N equal slices of the IMEI range, so N processes
// on N machines together play exactly the terminals one process would, each once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace loadrun {

struct Shard
{
    std::uint32_t index = 0; // counted from 0
    std::uint32_t count = 1;
};

struct ShardResult
{
    Shard shard;
    std::string error;
};

// "I/N", or "/N" with I from completionIndex (a Kubernetes Indexed Job's JOB_COMPLETION_INDEX).
ShardResult ParseShard(std::string_view text, const char *completionIndex);

struct Slice
{
    std::int64_t firstImei = 0;
    std::uint64_t terminals = 0;
};

// Slice i of n of terminals starting at imeiStart: [total*i/n, total*(i+1)/n), so slices differ
// by one terminal at most and cover the range exactly.
Slice SliceOf(std::int64_t imeiStart, std::uint64_t terminals, Shard shard);

} // namespace loadrun
