// What this process holds right now, from /proc/self: open descriptors, threads and memory. Tests
// compare them before and after to show that nothing a connection used is left behind.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace hostile {

std::size_t OpenDescriptors();
std::size_t Threads();
// Threads, read again for a while as long as the count is not expected: a thread that has just
// been joined leaves /proc/self/task a moment after the join returns.
std::size_t ThreadsSettlingTo(
    std::size_t expected, std::chrono::milliseconds patience = std::chrono::seconds(2));

struct Memory
{
    long residentKb = 0; // VmRSS
    long peakResidentKb = 0; // VmHWM
};
Memory ResidentMemory();

// "fds 12, threads 4" for a test's log.
std::string Describe(std::size_t descriptors, std::size_t threads);

} // namespace hostile
