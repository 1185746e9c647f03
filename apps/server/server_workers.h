// brelvane-server --workers: N processes of the server on one port, each with a listening socket of
// its own (SO_REUSEPORT), so the kernel spreads connections over them and each process needs
// descriptors for its share only; as nginx runs its workers. The parent only starts, stops and
// counts them. POSIX only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "apps/server/server_config.h"
#include "apps/server/worker_counts.h"

namespace refserver {

// How many workers hold connections in all: a quarter spare over what the descriptor limit allows
// each (the kernel spreads by a hash of addresses, not evenly), and at least one per core.
unsigned AutomaticWorkers(std::uint64_t connections, std::uint64_t descriptorsEach, unsigned cores);

class WorkerProcesses
{
public:
    // Reserves the port (a bound socket that does not listen, so it takes no connection), starts
    // the workers and waits until each listens. Call before any thread exists: it forks. On failure
    // returns null, every started worker stopped, and says why in error.
    static std::unique_ptr<WorkerProcesses> Start(
        const ServerConfig &config, unsigned workers, std::string &error);

    WorkerProcesses(const WorkerProcesses &) = delete;
    WorkerProcesses &operator=(const WorkerProcesses &) = delete;
    ~WorkerProcesses();

    std::uint16_t Port() const { return m_port; }
    // Asks every worker to stop (SIGTERM); safe to repeat.
    void Stop();
    // Waits for every worker to end and adds their counts into sum; connectionsEach gets each
    // worker's accepted connections, in order (0 for one that handed nothing). Empty when all of
    // them handed their counts; otherwise which did not (their connections are missing from sum).
    std::string Collect(WorkerCounts &sum, std::vector<std::uint64_t> &connectionsEach);

private:
    WorkerProcesses() = default;

    struct Worker
    {
        pid_t pid = -1;
        int pipe = -1; // the worker's counts arrive here
    };
    std::vector<Worker> m_workers;
    std::uint16_t m_port = 0;
};

} // namespace refserver
