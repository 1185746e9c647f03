// A reference server on loopback and plans of terminals against it, for the load tests.
#pragma once

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "apps/load/runner/load_plan.h"
#include "apps/server/reference_server.h"

namespace loadtest {

inline constexpr std::int64_t kFirstImei = 860000000000000;
inline constexpr std::chrono::milliseconds kWait {10'000};

inline protocol::KeyText TestKey()
{
    return protocol::DeriveKeyText(u"load test key").keyText;
}

inline std::unique_ptr<refserver::ReferenceServer> StartServer(refserver::ServerConfig config = {})
{
    config.defaultKeyText = TestKey();
    std::string error;
    auto server = refserver::ReferenceServer::Listen(config, error);
    EXPECT_TRUE(server) << error;
    if (server)
        server->Start();
    return server;
}

inline loadrun::LoadPlan Plan(std::uint16_t port, std::size_t terminals, double seconds)
{
    loadrun::LoadPlan plan;
    plan.port = port;
    for (std::size_t i = 0; i < terminals; ++i)
        plan.terminals.push_back({kFirstImei + static_cast<std::int64_t>(i), TestKey()});
    plan.heartbeatEvery = std::chrono::milliseconds(50);
    plan.duration
        = std::chrono::duration_cast<session::Duration>(std::chrono::duration<double>(seconds));
    plan.threads = 2;
    return plan;
}

// Waits until the server has counted what the client says it sent: the server reads on its own
// threads and may still be catching up when the client's run returns.
template <typename Condition>
bool WaitFor(const refserver::ReferenceServer &server, Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (!condition(server.Counts().Snapshot())) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline std::set<std::int64_t> LoggedIn(const refserver::ReferenceServer &server)
{
    std::set<std::int64_t> imeis;
    for (const auto &[imei, logins] : server.Counts().LoginsByImei())
        imeis.insert(imei);
    return imeis;
}

inline std::set<std::int64_t> Range(std::int64_t first, std::size_t count)
{
    std::set<std::int64_t> imeis;
    for (std::size_t i = 0; i < count; ++i)
        imeis.insert(first + static_cast<std::int64_t>(i));
    return imeis;
}

} // namespace loadtest
