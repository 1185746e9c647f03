// What keeps one connection, or a run out of descriptors, from holding the reference server: the
// idle timeout, the maximum body length, the bound on replies owed, and the pause in accepting
// when descriptors run out. Each against a real client on loopback.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "server_fixture.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

using refserver::ServerConfig;
using servertest::ExpectReply;
using servertest::FrameClient;
using servertest::kReplySize;
using servertest::StartServer;
using servertest::WaitFor;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::int64_t kImei = 860000000000001;
const protocol::KeyText kKey {};

TEST(ServerLimits, ClosesAConnectionIdleForTheTimeoutAndNoSooner)
{
    ServerConfig config;
    config.idleTimeout = milliseconds(200);
    config.maxOwedReplies = 4;
    const auto server = StartServer(config);
    ASSERT_TRUE(server);

    struct Case
    {
        const char *name;
        std::vector<std::uint8_t> sent; // then silence
        bool flood; // sends until the server stops reading, and never reads
    };
    const Case cases[] = {
        {"connected, nothing sent", {}, false},
        {"silent after a login", servertest::Login(kImei, kKey), false},
        {"a header claiming 1000 bytes, 20 of them, silence",
            servertest::Joined({servertest::HeaderClaiming(1000), std::vector<std::uint8_t>(20)}),
            false},
        {"floods and never reads", {}, true},
    };
    std::uint64_t closed = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FrameClient client;
        client.SetReceiveBuffer(4096);
        ASSERT_TRUE(client.Connect(server->Port()));
        const Clock::time_point lastSent = Clock::now();
        client.Send(c.sent);
        if (c.flood)
            client.SendUntilBlocked(servertest::Heartbeat(kKey), 64 << 20, milliseconds(100));
        EXPECT_TRUE(client.WaitForClose(c.flood ? servertest::kFloodWait : servertest::kWait));
        if (!c.flood) { // the flood's last progress is the server's, unseen here
            EXPECT_GE(Clock::now() - lastSent, config.idleTimeout);
        }
        ++closed;
        EXPECT_TRUE(WaitFor(*server, [&](const auto &s) { return s.idleCloses == closed; }));
    }
}

TEST(ServerLimits, KeepsAConnectionWhoseBytesTrickleInFasterThanTheTimeout)
{
    ServerConfig config;
    // Eight times the gap between bytes, so a loaded machine's late wake-ups stay inside it.
    config.idleTimeout = milliseconds(400);
    const auto server = StartServer(config);
    ASSERT_TRUE(server);
    FrameClient client(server->Port());
    const auto login = servertest::Login(kImei, kKey);
    client.Send(login);
    ExpectReply(client, kKey, login);
    // A slow link: one byte every 50 ms, the whole frame taking three and a half timeouts.
    const auto heartbeat = servertest::Heartbeat(kKey);
    for (const std::uint8_t byte : heartbeat) {
        client.Send({byte});
        std::this_thread::sleep_for(milliseconds(50));
    }
    ExpectReply(client, kKey, heartbeat);
    EXPECT_EQ(server->Counts().Snapshot().idleCloses, 0u);
}

TEST(ServerLimits, SkipsAHeaderClaimingMoreThanTheMaximumBody)
{
    ServerConfig config;
    config.maxBodyLength = 1024;
    const auto server = StartServer(config);
    ASSERT_TRUE(server);

    std::vector<std::uint8_t> longest = servertest::HeaderClaiming(1024);
    longest.resize(longest.size() + 1024 + protocol::kFrameCheckSize, 0x5A);
    struct Case
    {
        const char *name;
        std::vector<std::uint8_t> before; // then a heartbeat, which must be answered
        std::uint64_t refused;
        bool answered; // the frame before the heartbeat
    };
    const Case cases[] = {
        {"all ones", servertest::HeaderClaiming(0xFFFFFFFF), 1, false},
        {"one byte over", servertest::HeaderClaiming(1025), 1, false},
        {"exactly the maximum, with its body", longest, 0, true},
    };
    std::uint64_t refused = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FrameClient client(server->Port());
        const auto heartbeat = servertest::Heartbeat(kKey);
        client.Send(servertest::Joined({c.before, heartbeat}));
        if (c.answered) {
            ASSERT_TRUE(client.Read(kReplySize));
        }
        ExpectReply(client, kKey, heartbeat);
        refused += c.refused;
        EXPECT_EQ(server->Counts().Snapshot().refusedLengths, refused);
    }
}

// A client that sends and never reads: once it owes the bound, the server stops reading, so what
// the client sends waits in the socket buffers instead of the server's memory. Nothing is lost:
// when the client reads at last, every frame it sent is answered.
TEST(ServerLimits, StopsReadingWhileTheRepliesOwedReachTheBound)
{
    ServerConfig config;
    config.maxOwedReplies = 64;
    config.idleTimeout = milliseconds(0);
    const auto server = StartServer(config);
    ASSERT_TRUE(server);
    FrameClient client;
    client.SetReceiveBuffer(4096);
    ASSERT_TRUE(client.Connect(server->Port()));
    const auto heartbeat = servertest::Heartbeat(kKey);
    const std::size_t limit = std::size_t {64} << 20;
    const std::size_t sent = client.SendUntilBlocked(heartbeat, limit, milliseconds(200));
    ASSERT_LT(sent, limit) << "the server read everything sent";

    // The most owed at once: the bound, plus the frames of the one read that crossed it.
    const std::uint64_t oneRead = 4096 / heartbeat.size() + 1;
    const auto counts = server->Counts().Snapshot();
    EXPECT_GE(counts.mostOwed, config.maxOwedReplies);
    EXPECT_LE(counts.mostOwed, config.maxOwedReplies + oneRead);
    EXPECT_GE(counts.readPauses, 1u);

    const std::size_t frames = sent / heartbeat.size();
    const auto replies = client.Read(frames * kReplySize, servertest::kFloodWait);
    ASSERT_TRUE(replies) << frames << " frames sent";
    EXPECT_TRUE(WaitFor(*server, [&](const auto &s) { return s.replies == frames; }));
}

#ifndef _WIN32
// Lowers this process's descriptor limit and fills every free descriptor under it, so the next
// accept fails for want of one; puts everything back when it goes.
class DescriptorSqueeze
{
public:
    DescriptorSqueeze()
    {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        const int lowestFree = ::open("/dev/null", O_RDONLY);
        ::close(lowestFree);
        rlimit lowered = m_saved;
        lowered.rlim_cur = static_cast<rlim_t>(lowestFree) + 8;
        setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY))
            m_fillers.push_back(fd);
    }
    DescriptorSqueeze(const DescriptorSqueeze &) = delete;
    DescriptorSqueeze &operator=(const DescriptorSqueeze &) = delete;
    ~DescriptorSqueeze()
    {
        for (const int fd : m_fillers)
            ::close(fd);
        setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    bool Full() const { return !m_fillers.empty(); }
    void FreeOne()
    {
        ::close(m_fillers.back());
        m_fillers.pop_back();
    }

private:
    rlimit m_saved {};
    std::vector<int> m_fillers;
};

// Out of descriptors, the server waits before it tries to accept again instead of trying at once
// (which spins a core for as long as the shortage lasts), keeps answering the connections it has,
// and takes the waiting connection as soon as a descriptor is free.
TEST(ServerLimits, PausesAcceptingWhileOutOfDescriptorsAndResumes)
{
    const auto server = StartServer({});
    ASSERT_TRUE(server);
    FrameClient canary(server->Port());
    const auto login = servertest::Login(kImei, kKey);
    canary.Send(login);
    ExpectReply(canary, kKey, login);
    FrameClient waiting; // its descriptor taken before the squeeze

    DescriptorSqueeze squeeze;
    ASSERT_TRUE(squeeze.Full());
    ASSERT_TRUE(waiting.Connect(server->Port())); // the kernel completes it; accept cannot
    const auto waitingLogin = servertest::Login(kImei + 1, kKey);
    waiting.Send(waitingLogin);
    ASSERT_TRUE(WaitFor(*server, [](const auto &s) { return s.acceptPauses >= 1; }));
    const Clock::time_point firstFailure = Clock::now();
    std::this_thread::sleep_for(milliseconds(300));
    const std::uint64_t failures = server->Counts().Snapshot().acceptPauses;
    const auto elapsed = Clock::now() - firstFailure + milliseconds(2);
    // Without a pause this is tens of thousands; with one, one attempt per pause at most.
    EXPECT_LE(failures, static_cast<std::uint64_t>(2 + elapsed / refserver::kAcceptPause))
        << failures << " failed accepts";

    const auto heartbeat = servertest::Heartbeat(kKey);
    canary.Send(heartbeat);
    ExpectReply(canary, kKey, heartbeat);

    squeeze.FreeOne();
    ExpectReply(waiting, kKey, waitingLogin);
    EXPECT_EQ(server->Counts().Snapshot().connections, 2u);
}
#endif

} // namespace
