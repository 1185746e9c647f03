// brelvane-server --workers as the operator runs it: the workers share one port, terminals logged
// in at any of them are answered, the kernel spreads connections over all of them, and a stop
// (SIGTERM or Ctrl+C's SIGINT at the parent) prints one line with every worker's counts added.
// Also how many workers --workers 0 picks. Linux only: the workers are processes on SO_REUSEPORT.
// GCC 12 reports std::regex's insides as maybe uninitialised in the sanitizer builds.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <csignal>
#include <memory>
#include <regex>

#include <gtest/gtest.h>

#include "apps/server/server_workers.h"
#include "frame_client.h"
#include "server_frames.h"
#include "tests/apps/cli/cli_process.h"

namespace {

const std::string kServer = BRELVANE_SERVER_PATH;

TEST(ServerWorkers, ShareOnePortAndAddTheirCountsIntoOneLine)
{
    const auto key = servertest::KeyOf(u"workers key");
    for (const int stopSignal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(stopSignal);
        clitest::CliProcess server(kServer, {"--port", "0", "--workers", "3", "--threads", "1"},
            {"BRELVANE_KEY=workers key"});
        ASSERT_TRUE(server.WaitForOutput("descriptor limit")) << server.Err();
        std::smatch port;
        const std::string out = server.Out();
        ASSERT_TRUE(std::regex_search(out, port, std::regex("listening on 127.0.0.1:(\\d+)")));
        EXPECT_NE(out.find("3 workers on the port"), std::string::npos) << out;

        constexpr int kTerminals = 60;
        std::vector<std::unique_ptr<servertest::FrameClient>> terminals;
        for (int i = 0; i < kTerminals; ++i) {
            auto &t = terminals.emplace_back(std::make_unique<servertest::FrameClient>(
                static_cast<std::uint16_t>(std::stoi(port[1]))));
            ASSERT_TRUE(t->Connected());
            t->Send(servertest::Login(860000000000000 + i, key));
            t->Send(servertest::Heartbeat(key));
        }
        for (auto &t : terminals)
            ASSERT_TRUE(t->Read(48)) << "two replies";

        server.Signal(stopSignal);
        ASSERT_EQ(server.Wait(), 0) << server.Err();
        const std::string summary = server.Out();
        EXPECT_NE(summary.find("120 frames, 0 wrong checks, 0 before a login, 60 logins from 60 "
                               "terminals, 60 connections"),
            std::string::npos)
            << summary;
        std::smatch each;
        ASSERT_TRUE(std::regex_search(
            summary, each, std::regex("connections per worker: (\\d+) (\\d+) (\\d+)\n")))
            << summary;
        // Sixty connections hashed over three sockets: one worker left empty would mean the
        // port was not shared.
        for (int i = 1; i <= 3; ++i)
            EXPECT_GT(std::stoi(each[i]), 0) << summary;
    }
}

TEST(ServerWorkers, APortTakenWithoutSharingIsRefusedAtStart)
{
    asio::io_context io;
    asio::ip::tcp::acceptor taken(io, {asio::ip::make_address_v4("127.0.0.1"), 0});
    const std::string port = std::to_string(taken.local_endpoint().port());
    clitest::CliProcess server(kServer, {"--port", port, "--workers", "2", "--key", "k"});
    EXPECT_EQ(server.Wait(), 1);
    EXPECT_NE(server.Err().find("cannot listen on 127.0.0.1:" + port), std::string::npos)
        << server.Err();
}

TEST(ServerWorkers, AutomaticCountCoversTheConnectionsWithAQuarterSpare)
{
    struct Case
    {
        std::uint64_t connections, descriptorsEach;
        unsigned cores, workers;
    };
    const Case cases[] = {
        {0, 19936, 2, 2}, // nothing asked: one per core
        {100000, 19936, 2, 7}, // 125,000 / 19,936 = 6.3
        {15000, 19936, 1, 1}, {16000, 19936, 1, 2}, // 20,000 does not fit one
        {1000, 0, 1, 1250}, // no descriptors to spare: one each, as asked
        {10, 1000, 0, 1}, // cores unknown
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.connections) + " over " + std::to_string(c.descriptorsEach));
        EXPECT_EQ(
            refserver::AutomaticWorkers(c.connections, c.descriptorsEach, c.cores), c.workers);
    }
}

} // namespace
