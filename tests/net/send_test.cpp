// Sending frames on the connection: every byte of a frame arrives once, a large frame is not cut
// short, a dead connection does not take the program with it, and a server that never reads holds
// a send for one send timeout at most.
#include "tests/net/terminal.h"
#include "tests/support/loopback_server.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <utility>

#ifndef _WIN32
#include <csignal>
#include <pthread.h>
#endif

namespace {

using nettest::Sequence;
using nettest::Terminal;
using testsupport::LoopbackServer;

TEST(SendFrameBytes, SendsEachFrameInExactlyItsBytes)
{
    LoopbackServer server;
    Terminal terminal;
    terminal.Connect(server.Port());
    const auto peer = server.Accept();
    ASSERT_NE(peer, nullptr);

    const std::vector<std::uint8_t> login = Sequence(44, 0xF9);
    const std::vector<std::uint8_t> heartbeat = Sequence(28, 0x10);
    terminal.Send(login);
    terminal.Send(heartbeat);

    std::vector<std::uint8_t> both = login;
    both.insert(both.end(), heartbeat.begin(), heartbeat.end());
    ASSERT_TRUE(peer->WaitForBytes(both.size()));
    EXPECT_EQ(peer->Received(), both);
}

#ifndef _WIN32
std::atomic<bool> g_signalled {false};
void NoteSignal(int)
{
    g_signalled.store(true);
}

// A blocking send that a signal interrupts returns with what it has sent so far; the rest of the
// frame must still follow.
TEST(SendFrameBytes, FinishesAFrameThatASignalCutShort)
{
    struct sigaction action
    { };
    action.sa_handler = NoteSignal; // no SA_RESTART: the send returns early
    struct sigaction previous
    { };
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

    LoopbackServer server;
    Terminal terminal;
    terminal.Connect(server.Port());
    auto peer = server.Accept();
    ASSERT_NE(peer, nullptr);

    // Far more than the socket buffers hold, so the send is still blocked when the signal comes.
    std::vector<std::uint8_t> frame(16u << 20);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    std::thread sender([&] { terminal.Send(frame); });

    // Bytes arriving mean the sender is inside its send, which cannot have finished yet.
    const bool sending = peer->WaitForBytes(1);
    EXPECT_TRUE(sending);
    if (sending) {
        ::pthread_kill(sender.native_handle(), SIGUSR1);
        const auto deadline = std::chrono::steady_clock::now() + testsupport::kWaitTimeout;
        while (!g_signalled.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(g_signalled.load());
        EXPECT_TRUE(peer->WaitForBytes(frame.size(), std::chrono::seconds(30)));
    }
    if (peer->Received().size() < frame.size())
        peer->Reset(); // a sender still blocked then fails and ends
    sender.join();
    EXPECT_TRUE(peer->Received() == frame);
    ::sigaction(SIGUSR1, &previous, nullptr);
}
#endif

// The worker has seen the reset, so the socket is dead: a send on it would raise SIGPIPE.
TEST(SendFrameBytes, SendOnAResetConnectionFailsQuietly)
{
    LoopbackServer server;
    Terminal terminal;
    terminal.Connect(server.Port());
    auto peer = server.Accept();
    ASSERT_NE(peer, nullptr);
    peer->Reset();
    ASSERT_TRUE(terminal.site.WaitForConnectEnabled());

    const std::vector<std::uint8_t> frame = Sequence(28);
    terminal.Send(frame);
    terminal.Send(frame);
    EXPECT_GT(terminal.socket.load(), 0); // a failed send leaves the socket as it was
}

// Connects a terminal to a server that accepts and never reads, and runs send(terminal) on a thread
// of its own. A send still held after a minute is freed by resetting the connection, so the test
// fails instead of hanging; nothing is returned then.
template <class Send>
auto SendToAServerThatNeverReads(Send send)
    -> std::optional<decltype(send(std::declval<Terminal &>()))>
{
    LoopbackServer server;
    Terminal terminal;
    terminal.Connect(server.Port());
    const auto peer = server.Accept();
    if (peer == nullptr) {
        ADD_FAILURE() << "the server saw no connection";
        return std::nullopt;
    }
    auto sender = std::async(std::launch::async, [&] { return send(terminal); });
    if (sender.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        peer->Reset(); // the held send fails and its thread ends
        sender.wait();
        ADD_FAILURE() << "a send was still held after a minute";
        return std::nullopt;
    }
    return sender.get();
}

// Once the socket buffers are full a send may wait for the server only so long, or the window that
// sends would freeze for good.
TEST(SendFrameBytes, AServerThatNeverReadsCannotHoldASendForever)
{
    using namespace std::chrono;
    const std::optional<int> quickSends = SendToAServerThatNeverReads([](Terminal &terminal) {
        const std::vector<std::uint8_t> frame = Sequence(500, 0xF9);
        for (int sent = 0; sent < 1000000; ++sent) { // far more than the buffers hold
            const auto start = steady_clock::now();
            terminal.Send(frame);
            if (steady_clock::now() - start > milliseconds(net::kSendTimeoutMilliseconds / 2))
                return sent; // this send waited for the server, then gave up
        }
        return -1;
    });
    ASSERT_TRUE(quickSends.has_value());
    EXPECT_GT(*quickSends, 0);
}

// A frame far larger than the socket buffers: the send takes what fits, waits out the timeout, and
// gives up the rest then instead of waiting as long again.
TEST(SendFrameBytes, AFrameCutShortByTheTimeoutWaitsItOutOnlyOnce)
{
    using namespace std::chrono;
    const std::vector<std::uint8_t> frame(32u << 20, 0x5A);
    const std::optional<milliseconds> took = SendToAServerThatNeverReads([&](Terminal &terminal) {
        const auto start = steady_clock::now();
        terminal.Send(frame);
        return duration_cast<milliseconds>(steady_clock::now() - start);
    });
    ASSERT_TRUE(took.has_value());
    const milliseconds timeout(net::kSendTimeoutMilliseconds);
    EXPECT_GE(*took, timeout / 2) << "the send never waited for the server";
    EXPECT_LT(*took, timeout * 3 / 2) << "the send waited out the timeout more than once";
}

} // namespace
