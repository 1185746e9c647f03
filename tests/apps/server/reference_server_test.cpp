// The reference server over loopback: each terminal checked and answered with its own key, frames
// split anyhow, wrong checks and stray bytes counted, and the misbehaviours tests ask of it
// (no reply, late reply, dropping after N frames), on one thread and on several.
#include <chrono>

#include <gtest/gtest.h>

#include "server_fixture.h"

namespace {

using refserver::ReferenceServer;
using refserver::ServerConfig;
using servertest::ExpectReply;
using servertest::FrameClient;
using servertest::KeyOf;
using servertest::StartServer;
using servertest::WaitFor;

// The IMEIs need a 64-bit type. A is the one given a key of its own in the first test. B is left
// out of that list, so it falls back to the default key.
constexpr std::int64_t kImeiA = 860000000000001, kImeiB = 860000000000002;

TEST(ReferenceServer, ChecksAndAnswersEachTerminalWithItsOwnKey)
{
    ServerConfig config;
    config.defaultKeyText = KeyOf(u"shared");
    config.keysByImei = {{kImeiA, KeyOf(u"key of A")}};
    const auto server = StartServer(config);
    ASSERT_TRUE(server);

    struct Case
    {
        const char *name;
        std::int64_t imei;
        protocol::KeyText key; // the terminal's
        bool checksRight;
    };
    const Case cases[] = {
        {"listed terminal, its key", kImeiA, KeyOf(u"key of A"), true},
        {"listed terminal, the shared key", kImeiA, KeyOf(u"shared"), false},
        {"unlisted terminal, the shared key", kImeiB, KeyOf(u"shared"), true},
    };
    // One server takes all three cases, so the expected total runs on from case to case: 0, then
    // 2, then still 2.
    std::uint64_t wrong = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FrameClient client(server->Port());
        ASSERT_TRUE(client.Connected());
        // The key a reply is signed with follows from the IMEI the connection logged in with, not
        // from the key the terminal used. In the second case both frames carry wrong checks, yet
        // they are answered, and with A's own key.
        const protocol::KeyText serverKey
            = c.imei == kImeiA ? KeyOf(u"key of A") : KeyOf(u"shared");
        for (const auto &frame : {servertest::Login(c.imei, c.key), servertest::Heartbeat(c.key)}) {
            client.Send(frame);
            ExpectReply(client, serverKey, frame);
        }
        // The login and the heartbeat are both made with the case's key, so a wrong key costs two
        // checks.
        wrong += c.checksRight ? 0 : 2;
        // The condition is an equality, so a count that jumps past the expected total fails the
        // test once the wait runs out.
        EXPECT_TRUE(WaitFor(*server, [&](const auto &s) { return s.wrongChecks == wrong; }));
    }
    const auto counts = server->Counts().Snapshot();
    // Three cases of two frames each. Frames whose check is wrong still count as frames, logins
    // and replies, which is why A shows two logins below.
    EXPECT_EQ(counts.frames, 6u);
    EXPECT_EQ(counts.logins, 3u);
    EXPECT_EQ(counts.replies, 6u);
    EXPECT_EQ(server->Counts().LoginsByImei(),
        (std::map<std::int64_t, std::uint64_t> {{kImeiA, 2}, {kImeiB, 1}}));
}

TEST(ReferenceServer, FramesSplitAnyhowAndStrayBytesAreHandled)
{
    const auto server = StartServer({});
    ASSERT_TRUE(server);
    FrameClient client(server->Port());
    const protocol::KeyText key {};
    std::vector<std::uint8_t> stream = {0x00, 0x11, 0x22}; // not a frame
    const auto login = servertest::Login(kImeiA, key), heartbeat = servertest::Heartbeat(key);
    stream.insert(stream.end(), login.begin(), login.end());
    stream.insert(stream.end(), heartbeat.begin(), heartbeat.end());
    // One send per byte puts possible read boundaries inside the stray bytes, the headers and the
    // checks. TCP may still join some of the bytes, so the exact splits vary from run to run.
    for (std::uint8_t byte : stream)
        client.Send({byte});
    // Replies are read in the order the frames went out, and each must carry the check bytes of
    // its own request.
    ExpectReply(client, key, login);
    ExpectReply(client, key, heartbeat);
    EXPECT_TRUE(WaitFor(*server, [](const auto &s) { return s.unrecognisedBytes == 3; }));
    EXPECT_EQ(server->Counts().Snapshot().wrongChecks, 0u);
}

TEST(ReferenceServer, NoReplyCountsFramesButAnswersNothing)
{
    ServerConfig config;
    config.reply = false;
    config.dropAfterFrames = 3; // the close shows the server has read everything
    const auto server = StartServer(config);
    ASSERT_TRUE(server);
    FrameClient client(server->Port());
    const protocol::KeyText key {};
    client.Send(servertest::Heartbeat(key)); // before the login: counted as such
    client.Send(servertest::Login(kImeiA, key));
    client.Send(servertest::Heartbeat(key));
    EXPECT_TRUE(client.WaitForClose());
    const auto counts = server->Counts().Snapshot();
    // The early heartbeat is counted twice over: as one of the three frames and as the one frame
    // before a login.
    EXPECT_EQ(counts.frames, 3u);
    EXPECT_EQ(counts.framesBeforeLogin, 1u);
    EXPECT_EQ(counts.replies, 0u);
    EXPECT_EQ(counts.bytesSent, 0u);
}

TEST(ReferenceServer, DropAfterAnswersTheLastFrameThenCloses)
{
    struct Case
    {
        const char *name;
        std::chrono::milliseconds delay;
    };
    const Case cases[] = {
        {"at once", std::chrono::milliseconds(0)}, {"replies late", std::chrono::milliseconds(30)}};
    // Each case starts a new server, so one drop and two replies are expected both times. With the
    // delay, the close must also wait until the replies still owed have gone out.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ServerConfig config;
        config.dropAfterFrames = 2;
        config.replyDelay = c.delay;
        const auto server = StartServer(config);
        ASSERT_TRUE(server);
        FrameClient client(server->Port());
        const protocol::KeyText key {};
        const auto login = servertest::Login(kImeiA, key), heartbeat = servertest::Heartbeat(key);
        client.Send(login);
        client.Send(heartbeat);
        client.Send(heartbeat); // the third is never answered
        ExpectReply(client, key, login);
        ExpectReply(client, key, heartbeat);
        EXPECT_TRUE(client.WaitForClose());
        // The client can see the close before the server's count shows it, so the drop is waited
        // for.
        EXPECT_TRUE(WaitFor(*server, [](const auto &s) { return s.drops == 1; }));
        EXPECT_EQ(server->Counts().Snapshot().replies, 2u);
    }
}

TEST(ReferenceServer, ManyConnectionsOverSeveralThreads)
{
    ServerConfig config;
    config.threads = 3;
    const auto server = StartServer(config);
    ASSERT_TRUE(server);
    const protocol::KeyText key {};
    std::vector<std::unique_ptr<FrameClient>> clients;
    // Every client connects and sends its login before the first reply is read, so the thirty
    // connections are open together over the three threads.
    for (int i = 0; i < 30; ++i) {
        clients.push_back(std::make_unique<FrameClient>(server->Port()));
        clients.back()->Send(servertest::Login(kImeiA + i, key));
    }
    // The client's place in the vector gives back its IMEI: the third is at offset 2 and logged in
    // as kImeiA + 2. A reply that went to the wrong connection would carry another login's check
    // bytes and fail here.
    for (auto &client : clients)
        ExpectReply(*client, key, servertest::Login(kImeiA + (&client - clients.data()), key));
    const auto counts = server->Counts().Snapshot();
    EXPECT_EQ(counts.connections, 30u);
    EXPECT_EQ(counts.logins, 30u);
    EXPECT_EQ(server->Counts().LoginsByImei().size(), 30u);
}

TEST(ReferenceServer, RefusesAnAddressItCannotListenOn)
{
    struct Case
    {
        const char *bind;
        const char *errorPart;
    };
    // The first entry is a host name and is refused as an address. The second is well formed but
    // from a range reserved for documentation, so it gets past parsing and fails at listening.
    const Case cases[] = {{"localhost", "--bind: localhost is not an IP address"},
        {"192.0.2.1", "cannot listen on 192.0.2.1:0"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bind);
        ServerConfig config;
        config.bindAddress = c.bind;
        std::string error;
        // Listen is called directly because StartServer treats a null server as a test failure.
        EXPECT_FALSE(ReferenceServer::Listen(config, error));
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
}

} // namespace
