// The reference server: listens on one address, answers every frame by the reply rule and counts
// what it saw. One io_context per thread; the acceptor lives on the first and hands each new
// connection to the next context in turn, so no connection is ever touched by two threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include "apps/server/server_config.h"
#include "apps/server/server_counts.h"

namespace refserver {

// Out of descriptors (or memory), accepting waits this long before it tries again: the connection
// waiting in the backlog keeps the listening socket readable, so trying at once would spin.
inline constexpr std::chrono::milliseconds kAcceptPause {100};

class ReferenceServer
{
public:
    // Binds and listens; on failure returns null and says why in error.
    static std::unique_ptr<ReferenceServer> Listen(const ServerConfig &config, std::string &error);

    ReferenceServer(const ReferenceServer &) = delete;
    ReferenceServer &operator=(const ReferenceServer &) = delete;
    ~ReferenceServer();

    std::uint16_t Port() const { return m_port; }

    // Runs the contexts on config.threads threads of its own and returns at once.
    void Start();
    // Safe from any thread, also from a handler; Join() waits for the threads.
    void Stop();
    void Join();

    const ServerCounts &Counts() const { return m_counts; }

private:
    explicit ReferenceServer(const ServerConfig &config);
    void Accept();

    ServerConfig m_config;
    ServerCounts m_counts;
    std::vector<std::unique_ptr<asio::io_context>> m_contexts;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> m_work;
    asio::ip::tcp::acceptor m_acceptor;
    asio::steady_timer m_acceptPause;
    std::size_t m_nextContext = 0;
    std::uint16_t m_port = 0;
    std::vector<std::thread> m_threads;
};

} // namespace refserver
