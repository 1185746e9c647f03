#include "apps/load/runner/descriptor_limit.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace loadrun {

DescriptorLimit RaiseDescriptorLimit()
{
    DescriptorLimit limit;
#ifndef _WIN32
    rlimit current {};
    if (getrlimit(RLIMIT_NOFILE, &current) != 0)
        return limit;
    if (current.rlim_cur < current.rlim_max) {
        rlimit raised = current;
        raised.rlim_cur = current.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            current = raised;
    }
    limit.soft = current.rlim_cur;
    limit.hard = current.rlim_max;
    limit.known = true;
#endif
    return limit;
}

std::string DescriptorRefusal(std::uint64_t terminals, const DescriptorLimit &limit)
{
    if (!limit.known || terminals + kReservedDescriptors <= limit.soft)
        return {};
    return std::to_string(terminals) + " terminals need "
        + std::to_string(terminals + kReservedDescriptors) + " file descriptors, but the limit is "
        + std::to_string(limit.soft) + " (hard limit " + std::to_string(limit.hard)
        + "); raise it (ulimit -n) or split the run with --shard";
}

} // namespace loadrun
