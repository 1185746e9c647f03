// The receive worker over real sockets: the text each received block adds to the reply box, how
// the end of a connection re-enables Connect, and how a closing window stops the worker.
#include "platform/sockets/socket_calls.h"
#include "tests/net/terminal.h"
#include "tests/support/loopback_server.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace {

using nettest::Sequence;
using nettest::Terminal;
using testsupport::LoopbackPeer;
using testsupport::LoopbackServer;

// The reply text of one block: its hex dump and one more line break.
std::u16string BlockText(const std::vector<std::uint8_t> &bytes)
{
    return protocol::HexDump(bytes) + u"\r\n";
}

struct ReplyRow
{
    const char *name;
    std::vector<std::vector<std::uint8_t>> replies; // each waited for before the next is sent
    std::u16string_view text;
};

const ReplyRow kReplyRows[] = {
    {"20 bytes", {Sequence(20)},
        u"00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \r\n10 11 12 13 \r\n"},
    {"16 bytes", {Sequence(16, 0xF0)}, u"F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF \r\n\r\n"},
    {"two replies of 3 bytes", {Sequence(3, 0xA0), Sequence(3, 0xB0)},
        u"A0 A1 A2 \r\nB0 B1 B2 \r\n"},
};

TEST(ReceiveWorker, AppendsEachReplyAsAHexBlock)
{
    for (const ReplyRow &row : kReplyRows) {
        SCOPED_TRACE(row.name);
        LoopbackServer server;
        Terminal terminal;
        terminal.Connect(server.Port());
        const auto peer = server.Accept();
        ASSERT_NE(peer, nullptr);

        std::u16string expected;
        for (const std::vector<std::uint8_t> &reply : row.replies) {
            expected += BlockText(reply);
            ASSERT_TRUE(peer->Send(reply));
            ASSERT_TRUE(terminal.site.WaitForReplyLength(expected.size()));
        }
        EXPECT_EQ(terminal.site.Reply(), row.text);
        EXPECT_FALSE(terminal.site.ConnectEnabled());
    }
}

TEST(ReceiveWorker, TakesAtMost1000BytesPerBlock)
{
    LoopbackServer server;
    Terminal terminal;
    terminal.Connect(server.Port());
    const auto peer = server.Accept();
    ASSERT_NE(peer, nullptr);

    const std::vector<std::uint8_t> burst = Sequence(2500, 0x21);
    ASSERT_TRUE(peer->Send(burst));
    const auto items = [](std::u16string_view text) {
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), u' '));
    };
    ASSERT_TRUE(terminal.site.WaitForReply(
        [&](const std::u16string &reply) { return items(reply) >= burst.size(); }));

    // Each block is the next run of the burst, in order; every item ends with one space.
    std::size_t offset = 0;
    for (const std::u16string &block : terminal.site.Blocks()) {
        const std::size_t count = items(block);
        ASSERT_LE(count, 1000u);
        ASSERT_LE(offset + count, burst.size());
        const std::vector<std::uint8_t> run(burst.begin() + offset, burst.begin() + offset + count);
        EXPECT_EQ(block, BlockText(run));
        offset += count;
    }
    EXPECT_EQ(offset, burst.size());
}

TEST(ReceiveWorker, EndOfTheConnectionReenablesConnectAndKeepsTheReply)
{
    struct Row
    {
        const char *name;
        void (*end)(LoopbackPeer &);
    };
    const Row rows[] = {
        {"reset", [](LoopbackPeer &peer) { peer.Reset(); }},
        {"orderly close", [](LoopbackPeer &peer) { peer.Close(); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        LoopbackServer server;
        Terminal terminal;
        terminal.Connect(server.Port());
        const auto peer = server.Accept();
        ASSERT_NE(peer, nullptr);
        ASSERT_TRUE(peer->Send(Sequence(3)));
        const std::u16string reply = BlockText(Sequence(3));
        ASSERT_TRUE(terminal.site.WaitForReplyLength(reply.size()));

        row.end(*peer);
        EXPECT_TRUE(terminal.site.WaitForConnectEnabled());
        EXPECT_EQ(terminal.site.Reply(), reply);
        // The worker leaves the dead socket for the next Connect to close.
        EXPECT_GT(terminal.socket.load(), 0);
        EXPECT_TRUE(testsupport::IsOpen(static_cast<std::intptr_t>(terminal.socket.load())));
    }
}

// Stops the worker as a closing window does, and returns how many blocks the site was given while
// Stop ran. The count starts on the stopping thread just before Stop: a worker fed by a busy
// server adds a block every 10 ms, so a count taken before that thread even started would grow
// with the time it takes to start (long under wine on a loaded machine). A Stop that never
// returns fails the run at once rather than hanging it.
std::size_t BlocksWhileStopping(Terminal &terminal, std::chrono::milliseconds timeout)
{
    auto stopped = std::async(std::launch::async, [&terminal] {
        const std::size_t before = terminal.site.Blocks().size();
        terminal.worker.Stop();
        return terminal.site.Blocks().size() - before;
    });
    if (stopped.wait_for(timeout) != std::future_status::ready) {
        std::fprintf(stderr, "ReceiveWorker::Stop did not return within %lld ms\n",
            static_cast<long long>(timeout.count()));
        std::_Exit(EXIT_FAILURE);
    }
    return stopped.get();
}

TEST(ReceiveWorker, StopEndsTheWorkerWhateverTheServerDoes)
{
    enum class Server
    {
        Silent,
        Streaming,
        Closed
    };
    struct Row
    {
        const char *name;
        Server server;
    };
    const Row rows[] = {
        {"silent server", Server::Silent},
        {"server that keeps sending", Server::Streaming},
        {"worker already ended", Server::Closed},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        LoopbackServer server;
        auto terminal = std::make_unique<Terminal>();
        terminal->Connect(server.Port());
        const auto peer = server.Accept();
        ASSERT_NE(peer, nullptr);

        // The streaming server keeps the socket buffers full. A worker that reads on until a
        // shut-down socket runs dry would show that whole backlog first, and on Linux, where data
        // still arrives after a shutdown for reading, would never end. Large chunks fill the
        // buffers in a few calls, however slow each call is (under wine, on a loaded machine).
        std::atomic<bool> streaming {row.server == Server::Streaming};
        std::atomic<bool> buffersFull {false};
        std::thread streamer([&] {
            const std::vector<std::uint8_t> chunk = Sequence(64 * 1024);
            while (streaming.load()) {
                if (!peer->Send(chunk, std::chrono::milliseconds(50)))
                    buffersFull.store(true);
            }
        });
        if (row.server == Server::Streaming) {
            const auto deadline = std::chrono::steady_clock::now() + testsupport::kWaitTimeout;
            while (!buffersFull.load() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_TRUE(buffersFull.load());
        } else if (row.server == Server::Closed) {
            peer->Close();
            EXPECT_TRUE(terminal->site.WaitForConnectEnabled());
        }

        // At most the block in hand when Stop came, and one the worker was already showing: a
        // worker that reads on until the socket runs dry shows the whole backlog first.
        EXPECT_LE(BlocksWhileStopping(*terminal, testsupport::kWaitTimeout), 2u);
        const std::size_t blocks = terminal->site.Blocks().size();
        const bool enabled = terminal->site.ConnectEnabled();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(terminal->site.Blocks().size(), blocks);
        EXPECT_EQ(terminal->site.ConnectEnabled(), enabled);
        // The window goes away now; a worker still running would touch freed memory.
        terminal.reset();
        streaming.store(false);
        streamer.join();
    }
}

} // namespace
