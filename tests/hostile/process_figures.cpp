// Counting from /proc/self.
#include "tests/hostile/process_figures.h"

#include <dirent.h>
#include <fstream>
#include <string_view>
#include <thread>

namespace hostile {

namespace {

// Entries of a /proc directory other than "." and ".."; the directory's own descriptor, open while
// it is read, is left out of the count.
std::size_t CountEntries(const char *path, bool excludeOwnDescriptor)
{
    DIR *dir = ::opendir(path);
    if (dir == nullptr)
        return 0;
    std::size_t count = 0;
    // Entries of /proc/self/fd are named by descriptor number, so if the directory was opened as
    // 7, the entry "7" is the one to leave out.
    const std::string own = std::to_string(::dirfd(dir));
    while (const dirent *entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || (excludeOwnDescriptor && name == own))
            continue;
        ++count;
    }
    ::closedir(dir);
    return count;
}

} // namespace

std::size_t OpenDescriptors()
{
    return CountEntries("/proc/self/fd", true);
}

std::size_t Threads()
{
    // Entries here are thread ids, not descriptors, so nothing is excluded: a thread id could
    // happen to equal the directory's descriptor number.
    return CountEntries("/proc/self/task", false);
}

std::size_t ThreadsSettlingTo(std::size_t expected, std::chrono::milliseconds patience)
{
    // A thread that has been joined can stay listed in /proc for a moment, hence the wait. When
    // patience runs out the last count is returned as it is, and the caller's comparison shows the
    // difference.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::size_t threads = Threads();
    while (threads != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        threads = Threads();
    }
    return threads;
}

Memory ResidentMemory()
{
    Memory memory;
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:")
            status >> memory.residentKb;
        else if (key == "VmHWM:")
            status >> memory.peakResidentKb;
        // Drops the rest of the line, such as the "kB" after a figure, so that the next word read
        // is a key again.
        status.ignore(4096, '\n');
    }
    return memory;
}

std::string Describe(std::size_t descriptors, std::size_t threads)
{
    // One string for both figures lets a single comparison show descriptors and threads together
    // when either differs.
    return "fds " + std::to_string(descriptors) + ", threads " + std::to_string(threads);
}

} // namespace hostile
