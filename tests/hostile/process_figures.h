// What this process holds right now, from /proc/self: open descriptors, threads and memory. Tests
// compare them before and after to show that nothing a connection used is left behind.
#pragma once

#include <cstddef>
#include <string>

namespace hostile {

std::size_t OpenDescriptors();
std::size_t Threads();

struct Memory
{
    long residentKb = 0; // VmRSS
    long peakResidentKb = 0; // VmHWM
};
Memory ResidentMemory();

// "fds 12, threads 4" for a test's log.
std::string Describe(std::size_t descriptors, std::size_t threads);

// True when descriptor fd is open in this process.
bool IsOpen(int fd);

} // namespace hostile
