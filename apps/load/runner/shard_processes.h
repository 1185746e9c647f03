// Automatic shards on one machine: when a run needs more descriptors than one process may open,
// brelvane-load starts itself once per shard (--shard I/N), adds up the status each shard reports
// every second into one line, passes a stop on to every shard, and waits for them all; the caller
// merges their reports. POSIX only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "apps/load/runner/load_run.h"

namespace loadrun {

// The most shard processes a run is split into automatically.
inline constexpr std::uint64_t kMostAutomaticShards = 1024;

// How many processes terminals need when each may hold softLimit descriptors (kReservedDescriptors
// of them for itself): 1 when one is enough, 0 when no number of processes is (the program alone
// does not fit, or more than kMostAutomaticShards would be needed).
std::uint64_t ShardsNeeded(std::uint64_t terminals, std::uint64_t softLimit);

// One line a shard writes each second for its parent ("status ...\n"), and its reading.
std::string ShardStatusLine(const LiveStatus &status);
std::optional<LiveStatus> ReadShardStatusLine(std::string_view line);
// The shards' statuses as one: counts add; the percentiles, which cannot be added, are the worst
// shard's.
LiveStatus AddStatuses(const std::vector<LiveStatus> &statuses);

// A shard's arguments: the parent's, without the options the parent decides for each shard
// (--report, --key, --threads, --ramp, in either "--name value" or "--name=value" form), which the
// caller then appends.
std::vector<std::string> ShardArguments(const std::vector<std::string> &parentArguments);

struct ShardExit
{
    int status = -1; // the exit status; -1 when ended by a signal
    int signal = 0;
};

class ShardProcesses
{
public:
    // Starts program once per entry of argvs (arguments after the program's name), stdout a pipe
    // the status lines come through, stderr the file errPaths[i], environment this one's plus
    // extraEnvironment ("NAME=value", never on a command line). On failure the started shards are
    // stopped and error says why.
    bool Start(const std::string &program, const std::vector<std::vector<std::string>> &argvs,
        const std::vector<std::string> &errPaths, const std::vector<std::string> &extraEnvironment,
        std::string &error);
    // Until every shard has ended: onSecond once a second with the added statuses, and SIGINT or
    // SIGTERM to this process passed on to every shard as SIGTERM. Returns each shard's exit.
    std::vector<ShardExit> Wait(const std::function<void(const LiveStatus &)> &onSecond);
    ~ShardProcesses();

private:
    struct Shard
    {
        pid_t pid = -1;
        int out = -1;
        std::string pending; // a status line not yet whole
        LiveStatus last;
    };
    void StopAll();
    std::vector<Shard> m_shards;
};

} // namespace loadrun
