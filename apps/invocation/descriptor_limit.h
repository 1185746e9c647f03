// Every connection a headless tool holds is one file descriptor, and the soft limit most systems
// start a program with (1024) is far below what a load run or a server needs. Each tool raises its
// soft limit to the hard one at start and says what it got.
#pragma once

#include <cstdint>

namespace invocation {

struct DescriptorLimit
{
    std::uint64_t soft = 0;
    std::uint64_t hard = 0;
    bool known = false; // false where the system has no such limit to read (Windows)
    std::uint64_t softAtStart = 0; // the soft limit before it was raised
};

// Raises the soft limit to the hard one (POSIX) and returns the limits now in force.
DescriptorLimit RaiseDescriptorLimit();

} // namespace invocation
