/*
 * Runs several server processes under one parent, with a pipe from each worker. Start binds the
 * port, forks, and waits for each worker's first line; RunWorker writes that line in the child,
 * serves until a signal, then sends its counts down the same pipe. Stop sends the signal, and
 * Collect reads the pipes to their end, reaps the processes and adds up the counts. Collect waits
 * without a limit, so Stop comes first unless the workers are ending anyway.
 */
#include "apps/server/server_workers.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <exception>

#include <asio/io_context.hpp>
#include <asio/signal_set.hpp>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "apps/server/reference_server.h"

namespace refserver {

namespace {

// A pipe may take only part of the text, so each turn goes on from where the last write ended.
bool WriteAll(int fd, const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads up to the first newline (the worker's "ready" or "error ..." line); empty at end of file.
std::string ReadLine(int fd)
{
    std::string line;
    char c = 0;
    for (;;) {
        // One byte at a time, so nothing after the newline is taken: the counts that follow stay
        // in the pipe for Collect.
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            return line;
        line += c;
    }
}

// The worker's whole life, in the child: listen on the shared port, say so, serve until a signal,
// hand over the counts. Never returns.
[[noreturn]] void RunWorker(const ServerConfig &config, int out)
{
    int status = 1;
    try {
        std::string error;
        const std::unique_ptr<ReferenceServer> server = ReferenceServer::Listen(config, error);
        if (!server) {
            WriteAll(out, "error " + error + "\n");
            _exit(1);
        }
        // The signal set outlives the run, so a second signal (Ctrl+C reaches every process of
        // the group, and the parent passes on its own) finds it still there and ends nothing early.
        asio::io_context signals;
        asio::signal_set stopSignals(signals, SIGINT, SIGTERM);
        stopSignals.async_wait([&](std::error_code, int) { server->Stop(); });
        // Sent only once Listen has succeeded and the signals are caught, so a SIGTERM the parent
        // sends on reading it already finds its handler.
        WriteAll(out, "ready\n");
        server->Start();
        signals.run();
        server->Join();
        const ServerCounts &counts = server->Counts();
        status
            = WriteAll(out, EncodeWorkerCounts({counts.Snapshot(), counts.LoginsByImei()})) ? 0 : 1;
    } catch (const std::exception &error) {
        WriteAll(out, std::string("error ") + error.what() + "\n");
    }
    // _exit skips the exit handlers and the unflushed stdio buffers that the fork copied from the
    // parent.
    _exit(status);
}

} // namespace

unsigned AutomaticWorkers(std::uint64_t connections, std::uint64_t descriptorsEach, unsigned cores)
{
    const std::uint64_t each = std::max<std::uint64_t>(1, descriptorsEach);
    // Adding each - 1 rounds the division up: 1000 connections at 300 each give (1000 + 250 + 299)
    // / 300 = 5 workers, which 8 cores would raise to 8.
    const std::uint64_t needed = (connections + connections / 4 + each - 1) / each;
    return static_cast<unsigned>(std::max<std::uint64_t>({1, cores, needed}));
}

std::unique_ptr<WorkerProcesses> WorkerProcesses::Start(
    const ServerConfig &config, unsigned workers, std::string &error)
{
    std::error_code code;
    const asio::ip::address address = asio::ip::make_address(config.bindAddress, code);
    if (code) {
        error = "--bind: " + config.bindAddress + " is not an IP address";
        return nullptr;
    }
    const asio::ip::tcp::endpoint endpoint(address, config.port);
    const int reserve = socket(endpoint.protocol().family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    if (reserve < 0 || setsockopt(reserve, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0
        || setsockopt(reserve, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one) != 0
        || bind(reserve, endpoint.data(), static_cast<socklen_t>(endpoint.size())) != 0) {
        // The message is made before the close below, which may change errno.
        error = "cannot listen on " + config.bindAddress + ":" + std::to_string(config.port) + ": "
            + std::error_code(errno, std::generic_category()).message();
        if (reserve >= 0)
            close(reserve);
        return nullptr;
    }
    // With port 0 the system chose one at bind; the workers need the real number, or each would
    // get a port of its own.
    sockaddr_storage bound {};
    socklen_t length = sizeof bound;
    getsockname(reserve, reinterpret_cast<sockaddr *>(&bound), &length);
    const std::uint16_t port = ntohs(bound.ss_family == AF_INET6
            ? reinterpret_cast<const sockaddr_in6 &>(bound).sin6_port
            : reinterpret_cast<const sockaddr_in &>(bound).sin_port);

    std::unique_ptr<WorkerProcesses> processes(new WorkerProcesses());
    processes->m_port = port;
    ServerConfig workerConfig = config;
    workerConfig.port = port;
    workerConfig.reusePort = true;
    for (unsigned i = 0; i < workers; ++i) {
        int ends[2] = {-1, -1};
        if (pipe(ends) != 0) {
            error = "cannot start the workers: "
                + std::error_code(errno, std::generic_category()).message();
            break;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            close(ends[0]);
            close(reserve);
            // The child inherits the read ends of the workers forked before it, which only the
            // parent uses.
            for (const Worker &started : processes->m_workers)
                close(started.pipe);
            RunWorker(workerConfig, ends[1]);
        }
        // If the parent kept its copy of the write end, the pipe would not reach its end when the
        // worker exits, and Collect would wait for ever.
        close(ends[1]);
        if (pid < 0) {
            close(ends[0]);
            error = "cannot start the workers: "
                + std::error_code(errno, std::generic_category()).message();
            break;
        }
        processes->m_workers.push_back({pid, ends[0]});
    }
    for (const Worker &worker : processes->m_workers) {
        if (!error.empty())
            break;
        const std::string line = ReadLine(worker.pipe);
        if (line != "ready")
            error = line.starts_with("error ") ? line.substr(6) : "a worker ended as it started";
    }
    // The workers listen now: the port stays theirs without the reserving socket.
    close(reserve);
    if (!error.empty())
        return nullptr; // the destructor stops and waits for what was started
    return processes;
}

WorkerProcesses::~WorkerProcesses()
{
    // Stop first, or Collect would wait for workers nobody told to end. After an earlier Collect
    // the pids and pipes are -1, so nothing is signalled, read or closed twice.
    Stop();
    WorkerCounts ignored;
    std::vector<std::uint64_t> ignoredEach;
    (void)Collect(ignored, ignoredEach);
}

void WorkerProcesses::Stop()
{
    for (const Worker &worker : m_workers) {
        // A collected worker has pid -1, and kill with -1 would signal every process the parent
        // may signal.
        if (worker.pid > 0)
            kill(worker.pid, SIGTERM);
    }
}

std::string WorkerProcesses::Collect(WorkerCounts &sum, std::vector<std::uint64_t> &connectionsEach)
{
    // Every pipe read at once: a worker with many terminals writes more than a pipe holds, and
    // waits for its parent to read before it can end.
    std::vector<std::string> texts(m_workers.size());
    std::vector<pollfd> open;
    for (const Worker &worker : m_workers) {
        if (worker.pipe >= 0)
            open.push_back({worker.pipe, POLLIN, 0});
    }
    while (!open.empty()) {
        if (poll(open.data(), open.size(), -1) < 0 && errno != EINTR)
            break;
        for (auto it = open.begin(); it != open.end();) {
            if (it->revents == 0) {
                ++it;
                continue;
            }
            char buffer[65536];
            // A worker that has ended wakes poll too; once its text is drained, read gives 0 and
            // the pipe leaves the list.
            const ssize_t n = read(it->fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) {
                ++it;
            } else if (n > 0) {
                // The list of open pipes shrinks as they end, so its positions stop matching
                // m_workers; the descriptor tells whose text this is.
                const auto worker = std::find_if(m_workers.begin(), m_workers.end(),
                    [&](const Worker &w) { return w.pipe == it->fd; });
                texts[static_cast<std::size_t>(worker - m_workers.begin())].append(
                    buffer, static_cast<std::size_t>(n));
                ++it;
            } else {
                it = open.erase(it);
            }
        }
    }
    std::string missing;
    for (std::size_t i = 0; i < m_workers.size(); ++i) {
        Worker &worker = m_workers[i];
        if (worker.pipe >= 0)
            close(worker.pipe);
        worker.pipe = -1;
        if (worker.pid > 0) {
            int status = 0;
            while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR)
                continue;
        }
        worker.pid = -1;
        const std::optional<WorkerCounts> counts = DecodeWorkerCounts(texts[i]);
        connectionsEach.push_back(counts ? counts->counts.connections : 0);
        if (counts)
            AddWorkerCounts(sum, *counts);
        else
            missing += (missing.empty() ? "" : ", ") + std::to_string(i + 1);
    }
    // Workers are numbered from 1: with the first and third missing this reads "worker 1, 3 ended
    // without handing over its counts".
    return missing.empty() ? "" : "worker " + missing + " ended without handing over its counts";
}

} // namespace refserver
