/*
 * Reads the process's open-file limit, tries to lift the soft value to the hard one and returns
 * what then holds.
 */
#include "apps/invocation/descriptor_limit.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace invocation {

DescriptorLimit RaiseDescriptorLimit()
{
    DescriptorLimit limit;
#ifndef _WIN32
    rlimit current {};
    if (getrlimit(RLIMIT_NOFILE, &current) != 0)
        return limit;
    limit.softAtStart = current.rlim_cur;
    if (current.rlim_cur < current.rlim_max) {
        rlimit raised = current;
        raised.rlim_cur = current.rlim_max;
        // When the raise is refused, current keeps the limits read first, so those are reported.
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            current = raised;
    }
    limit.soft = current.rlim_cur;
    limit.hard = current.rlim_max;
    limit.known = true;
#endif
    return limit;
}

} // namespace invocation
