/*
 * Counts one descriptor per terminal plus the program's own reserve against the soft limit, and
 * words the refusal when they do not fit.
 */
#include "apps/load/runner/descriptor_limit.h"

namespace loadrun {

std::string DescriptorRefusal(std::uint64_t terminals, const invocation::DescriptorLimit &limit)
{
    // An unknown limit refuses nothing; a soft limit of 1024 fits 960 terminals, not 961.
    if (!limit.known || terminals + kReservedDescriptors <= limit.soft)
        return {};
    return std::to_string(terminals) + " terminals need "
        + std::to_string(terminals + kReservedDescriptors) + " file descriptors, but the limit is "
        + std::to_string(limit.soft) + " (hard limit " + std::to_string(limit.hard)
        + "); raise it (ulimit -n) or split the run with --shard";
}

} // namespace loadrun
