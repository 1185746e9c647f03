// The reference server against what terminals in the field send: odd but whole frames, frames
// split at every offset, a burst after an outage, a half-close after the last frame, a reset in the
// middle of a frame, one IMEI on two connections, and connections churning while another terminal
// keeps being answered.
#include <chrono>

#include <gtest/gtest.h>

#include "server_fixture.h"

namespace {

using refserver::ServerConfig;
using servertest::ExpectReply;
using servertest::FrameClient;
using servertest::KeyOf;
using servertest::kReplySize;
using servertest::StartServer;
using servertest::WaitFor;
using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

constexpr std::int64_t kImeiA = 860000000000001, kImeiB = 860000000000002;

Bytes Position(std::u16string_view lonLat, const protocol::KeyText &key)
{
    return servertest::Frame(protocol::MakePosition(lonLat), key);
}

Bytes WithWrongCheck(Bytes frame)
{
    frame.back() ^= 0x55;
    return frame;
}

// Every frame whole and answered, however odd: each reply is the frame's own, signed with the key
// of the terminal the connection belongs to at that point.
TEST(ServerField, AnswersOddButWholeFramesWithTheRightReply)
{
    const protocol::KeyText shared = KeyOf(u"shared"), keyOfB = KeyOf(u"key of B");
    ServerConfig config;
    config.defaultKeyText = shared;
    config.keysByImei = {{kImeiB, keyOfB}};
    const auto server = StartServer(config);
    ASSERT_TRUE(server);

    const Bytes zeroImei = protocol::BuildFrame(
        protocol::MSG_LOGIN, protocol::kLoginParam, Bytes(8, 0).data(), 8, shared);
    const Bytes unknownType = protocol::BuildFrame(0x7E, 7, Bytes(5, 0xEE).data(), 5, shared);
    struct Step
    {
        Bytes frame;
        protocol::KeyText replyKey;
        Bytes before = {}; // sent ahead of the frame, in the same segment
    };
    struct Case
    {
        const char *name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"wrong check",
            {{servertest::Login(kImeiA, shared), shared},
                {WithWrongCheck(servertest::Heartbeat(shared)), shared}}},
        {"unknown message type",
            {{servertest::Login(kImeiA, shared), shared}, {unknownType, shared}}},
        {"zero IMEI", {{zeroImei, shared}}},
        {"coordinates at the edges",
            {{servertest::Login(kImeiA, shared), shared}, {Position(u"180,90", shared), shared},
                {Position(u"-180,-90", shared), shared},
                {Position(u"5000,-5000", shared), shared}}}, // both 0x80000000
        {"junk before a frame",
            {{servertest::Login(kImeiA, shared), shared, {0x00, 0xF9, 0x01, 0x9F, 0xF9}}}},
        {"a frame before the login",
            {{servertest::Heartbeat(shared), shared}, {servertest::Login(kImeiA, shared), shared}}},
        {"a second login with another IMEI",
            {{servertest::Login(kImeiA, shared), shared},
                {servertest::Login(kImeiB, keyOfB), keyOfB},
                {servertest::Heartbeat(keyOfB), keyOfB}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FrameClient client(server->Port());
        for (const Step &step : c.steps) {
            client.Send(servertest::Joined({step.before, step.frame}));
            ExpectReply(client, step.replyKey, step.frame);
        }
    }
    const auto counts = server->Counts().Snapshot();
    EXPECT_EQ(counts.wrongChecks, 1u);
    EXPECT_EQ(counts.framesBeforeLogin, 1u);
    EXPECT_EQ(counts.unrecognisedBytes, 5u);
    EXPECT_EQ(server->Counts().LoginsByImei().count(0), 1u);
}

TEST(ServerField, AnswersAFrameSplitAtEveryOffset)
{
    const auto server = StartServer({});
    ASSERT_TRUE(server);
    FrameClient client(server->Port());
    const protocol::KeyText key {};
    const Bytes position = Position(u"116.397,39.908", key);
    for (std::size_t cut = 1; cut < position.size(); ++cut) {
        SCOPED_TRACE(cut);
        client.Send(Bytes(position.begin(), position.begin() + static_cast<std::ptrdiff_t>(cut)));
        client.Send(Bytes(position.begin() + static_cast<std::ptrdiff_t>(cut), position.end()));
        ExpectReply(client, key, position);
    }
}

// A terminal back from an outage uploads what it held in one segment: every frame answered, in
// order, also when the burst is longer than the replies a connection may owe.
TEST(ServerField, AnswersABurstInOneSegmentInOrder)
{
    for (const std::size_t maxOwed : {std::size_t {1024}, std::size_t {8}}) {
        SCOPED_TRACE(maxOwed);
        ServerConfig config;
        config.maxOwedReplies = maxOwed;
        const auto server = StartServer(config);
        ASSERT_TRUE(server);
        FrameClient client(server->Port());
        const protocol::KeyText key {};
        std::vector<Bytes> frames;
        Bytes burst;
        for (std::uint32_t i = 0; i < 100; ++i) {
            frames.push_back(servertest::NumberedHeartbeat(i, key));
            burst.insert(burst.end(), frames.back().begin(), frames.back().end());
        }
        client.Send(burst);
        for (const Bytes &frame : frames)
            ExpectReply(client, key, frame);
    }
}

// The client says it is done sending after its last frame: the replies still owed, late ones too,
// are delivered before the server closes.
TEST(ServerField, DeliversTheRepliesOwedAfterTheClientHalfCloses)
{
    for (const milliseconds delay : {milliseconds(0), milliseconds(100)}) {
        SCOPED_TRACE(delay.count());
        ServerConfig config;
        config.replyDelay = delay;
        const auto server = StartServer(config);
        ASSERT_TRUE(server);
        FrameClient client(server->Port());
        const protocol::KeyText key {};
        const Bytes login = servertest::Login(kImeiA, key), heartbeat = servertest::Heartbeat(key);
        client.Send(servertest::Joined({login, heartbeat}));
        client.ShutdownSend();
        ExpectReply(client, key, login);
        ExpectReply(client, key, heartbeat);
        EXPECT_TRUE(client.WaitForClose());
    }
}

// A canary logged in at the start must be answered after each of these, as the server must keep
// serving everyone else whatever one connection does.
TEST(ServerField, KeepsAnsweringOthersThroughResetsDuplicatesAndChurn)
{
    const auto server = StartServer({});
    ASSERT_TRUE(server);
    const protocol::KeyText key {};
    FrameClient canary(server->Port());
    const Bytes canaryLogin = servertest::Login(kImeiB, key);
    canary.Send(canaryLogin);
    ExpectReply(canary, key, canaryLogin);
    const auto canaryAnswered = [&] {
        const Bytes heartbeat = servertest::Heartbeat(key);
        canary.Send(heartbeat);
        ExpectReply(canary, key, heartbeat);
    };

    {
        SCOPED_TRACE("reset in the middle of a frame");
        FrameClient client(server->Port());
        const Bytes login = servertest::Login(kImeiA, key);
        client.Send(Bytes(login.begin(), login.begin() + 10));
        client.Reset();
        canaryAnswered();
    }
    {
        SCOPED_TRACE("the same IMEI on two connections at once");
        FrameClient first(server->Port()), second(server->Port());
        const Bytes login = servertest::Login(kImeiA, key);
        first.Send(login);
        second.Send(login);
        ExpectReply(first, key, login);
        ExpectReply(second, key, login);
        canaryAnswered();
    }
    {
        SCOPED_TRACE("connection churn");
        const std::uint64_t before = server->Counts().Snapshot().connections;
        constexpr int kChurn = 200;
        std::uint64_t closedPlainly = 0;
        for (int i = 0; i < kChurn; ++i) {
            FrameClient client(server->Port());
            ASSERT_TRUE(client.Connected());
            if (i % 2 == 0)
                client.Send(servertest::Login(kImeiA + 2 + i, key));
            if (i % 3 == 0)
                client.Reset();
            else
                ++closedPlainly;
            if (i % 50 == 0)
                canaryAnswered();
        }
        canaryAnswered();
        // A connection reset before its accept may never reach the server (so on Windows).
        EXPECT_TRUE(WaitFor(
            *server, [&](const auto &s) { return s.connections >= before + closedPlainly; }));
    }
}

} // namespace
