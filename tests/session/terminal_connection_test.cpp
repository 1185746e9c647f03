// A terminal's connections: login first on each, what it reports when it cannot connect, how it
// comes back after the server drops it, and how it ends.
#include "tests/session/terminal_fixture.h"

#include <atomic>
#include <memory>

#include "protocol/terminal_messages.h"

namespace sessiontest {
namespace {

using TerminalConnection = TerminalTest;

using session::ErrorKind;

TEST_F(TerminalConnection, LogsInFirstWithTheWindowsLoginFrame)
{
    auto options = Options();
    options.heartbeatEvery = session::Seconds(0.02);
    Start(std::move(options));

    auto peer = server.Accept();
    ASSERT_TRUE(peer);
    ASSERT_TRUE(WaitForFrames(*peer, 3));
    const auto expected = protocol::BuildFrame(protocol::MakeLogin(u"860000000000001"), TestKey());
    ASSERT_GE(peer->Received().size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), peer->Received().begin()));
    for (const auto &frame : FramesOf(peer->Received()))
        EXPECT_TRUE(frame.checkOk);
    ASSERT_TRUE(log.WaitFor("sent", 3));
    EXPECT_EQ(log.Of("sent").front().origin, session::FrameOrigin::Login);
}

TEST_F(TerminalConnection, RefusedPortIsReportedAndEndsWithoutReconnect)
{
    testsupport::RefusingPort port;
    Start(BaseOptions(port.Port()));
    ASSERT_TRUE(log.WaitFor("stopped"));
    EXPECT_EQ(log.Kinds({"connected", "error", "stopped"}), "error stopped");
    EXPECT_EQ(log.Of("error").front().error, ErrorKind::Refused);
    EXPECT_FALSE(log.Of("error").front().duration);
}

TEST_F(TerminalConnection, RefusedPortIsRetriedWithReconnect)
{
    testsupport::RefusingPort port;
    auto options = BaseOptions(port.Port());
    options.reconnect = {true, session::Seconds(0.01), session::Seconds(0.02), 0.0};
    Start(std::move(options));
    ASSERT_TRUE(log.WaitFor("error", 3));
    for (const auto &error : log.Of("error")) {
        EXPECT_EQ(error.error, ErrorKind::Refused);
        EXPECT_TRUE(error.duration);
    }
}

TEST_F(TerminalConnection, ImeiTheWindowRefusesIsReportedAndNothingConnects)
{
    auto options = Options();
    options.imeiText = u"abc";
    Start(std::move(options));
    ASSERT_TRUE(log.WaitFor("stopped"));
    const auto errors = log.Of("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().error, ErrorKind::Login);
    EXPECT_EQ(errors.front().refusal, protocol::kEnterImeiText);
    EXPECT_FALSE(server.Accept(std::chrono::milliseconds(50)));
}

TEST_F(TerminalConnection, ReconnectsAndLogsInAgainAfterTheServerDropsIt)
{
    auto options = Options();
    options.heartbeatEvery = session::Seconds(0.02);
    options.reconnect = {true, session::Seconds(0.02), session::Seconds(0.05), 0.5};
    Start(std::move(options));

    for (const bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "reset" : "orderly close");
        auto peer = server.Accept();
        ASSERT_TRUE(peer);
        ASSERT_TRUE(WaitForFrames(*peer, 2));
        const auto types = TypesOf(FramesOf(peer->Received()));
        EXPECT_EQ(types[0], protocol::MSG_LOGIN);
        EXPECT_EQ(types[1], protocol::MSG_HEARTBEAT);
        if (reset)
            peer->Reset();
        else
            peer->Close();
    }
    auto third = server.Accept();
    ASSERT_TRUE(third);
    ASSERT_TRUE(WaitForFrames(*third, 1));
    EXPECT_EQ(FramesOf(third->Received()).front().header.msgType, protocol::MSG_LOGIN);

    ASSERT_TRUE(log.WaitFor("connected", 3));
    EXPECT_EQ(log.Kinds({"connected", "disconnected"}),
        "connected disconnected connected disconnected connected");
    for (const auto &drop : log.Of("disconnected")) {
        ASSERT_TRUE(drop.duration);
        EXPECT_LE(*drop.duration, session::Seconds(0.05));
        EXPECT_FALSE(drop.byUs);
    }
    // Every connection's first frame sent is its login.
    const auto events = log.Events();
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].kind != "connected")
            continue;
        const auto next = std::find_if(events.begin() + static_cast<std::ptrdiff_t>(i),
            events.end(), [](const Event &e) { return e.kind == "sent"; });
        if (next != events.end()) {
            EXPECT_EQ(next->origin, session::FrameOrigin::Login);
        }
    }
}

// An outage played on purpose: the server sees the connection end, the terminal stays away for
// the time asked (not the backoff's), then logs in again; only a connected terminal can be dropped.
TEST_F(TerminalConnection, DropConnectionEndsTheLinkAndComesBackAfterTheOutage)
{
    auto options = Options();
    options.reconnect = {true, session::Seconds(0.01), session::Seconds(0.02), 0.0};
    // Shared with the handler, which outlives this body: the peers closing at its end bring a
    // third connection, whose login is reported while the fixture stops the terminal.
    auto drops = std::make_shared<std::atomic<int>>(0);
    auto refusedWhileAway = std::make_shared<std::atomic<bool>>(false);
    log.onEvent = [drops, refusedWhileAway](session::Terminal &terminal, const Event &event) {
        if (event.kind == "sent" && event.origin == session::FrameOrigin::Login
            && drops->fetch_add(1) == 0) {
            EXPECT_TRUE(terminal.DropConnection(session::Seconds(0.3)));
            *refusedWhileAway = !terminal.DropConnection();
        }
    };
    Start(std::move(options));

    auto first = server.Accept();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->WaitForClientClose());
    const auto away = std::chrono::steady_clock::now();
    auto second = server.Accept();
    ASSERT_TRUE(second);
    EXPECT_GE(std::chrono::steady_clock::now() - away, std::chrono::milliseconds(200));
    ASSERT_TRUE(WaitForFrames(*second, 1));
    EXPECT_EQ(FramesOf(second->Received()).front().header.msgType, protocol::MSG_LOGIN);

    ASSERT_TRUE(log.WaitFor("connected", 2));
    EXPECT_TRUE(*refusedWhileAway);
    const auto disconnected = log.Of("disconnected");
    ASSERT_EQ(disconnected.size(), 1u);
    EXPECT_TRUE(disconnected.front().dropped);
    EXPECT_FALSE(disconnected.front().byUs);
    ASSERT_TRUE(disconnected.front().duration);
    EXPECT_EQ(*disconnected.front().duration, session::Seconds(0.3));
}

TEST_F(TerminalConnection, WithoutReconnectADropEndsTheTerminal)
{
    auto *peer = StartAndAccept(Options());
    ASSERT_TRUE(peer);
    ASSERT_TRUE(WaitForFrames(*peer, 1));
    peer->Close();
    ASSERT_TRUE(log.WaitFor("stopped"));
    const auto drop = log.Of("disconnected");
    ASSERT_EQ(drop.size(), 1u);
    EXPECT_FALSE(drop.front().duration);
    EXPECT_FALSE(server.Accept(std::chrono::milliseconds(50)));
}

TEST_F(TerminalConnection, StopEndsBetweenFramesAndClosesTheConnection)
{
    auto options = Options();
    options.heartbeatEvery = session::Seconds(0.001);
    auto *peer = StartAndAccept(std::move(options));
    ASSERT_TRUE(peer);
    ASSERT_TRUE(WaitForFrames(*peer, 20));
    run->Terminal().Stop();
    ASSERT_TRUE(peer->WaitForClientClose());
    ASSERT_TRUE(log.WaitFor("stopped"));

    std::size_t unrecognised = 0;
    const auto frames = FramesOf(peer->Received(), &unrecognised);
    EXPECT_EQ(unrecognised, 0u) << "a frame was cut short";
    EXPECT_EQ(frames.size(), log.Count("sent"));
    EXPECT_TRUE(log.Of("disconnected").front().byUs);
}

// The reconnect delay grows while connections end before the login is answered (a server that
// accepts and closes at once), and comes back to its first step only once a login is answered.
TEST_F(TerminalConnection, BackoffResetsOnlyOnceALoginIsAnswered)
{
    auto options = Options();
    options.reconnect = {true, session::Seconds(0.02), session::Seconds(5), 0.2};
    Start(std::move(options));
    for (int i = 0; i < 4; ++i) {
        auto peer = server.Accept();
        ASSERT_TRUE(peer);
        ASSERT_TRUE(WaitForFrames(*peer, 1));
        peer->Close();
        ASSERT_TRUE(log.WaitFor("disconnected", static_cast<std::size_t>(i) + 1));
    }
    auto answered = server.Accept();
    ASSERT_TRUE(answered);
    ASSERT_TRUE(WaitForFrames(*answered, 1));
    ASSERT_TRUE(answered->Send(ReplyTo(FramesOf(answered->Received())[0])));
    ASSERT_TRUE(log.WaitFor("received"));
    answered->Close();
    ASSERT_TRUE(log.WaitFor("disconnected", 5));

    const auto drops = log.Of("disconnected");
    ASSERT_EQ(drops.size(), 5u);
    for (const auto &drop : drops)
        ASSERT_TRUE(drop.duration);
    // 0.02, 0.04, 0.08, 0.16 s, each within a fifth: doubled after each unanswered connection.
    EXPECT_GT(*drops[3].duration, *drops[0].duration * 4);
    // After the answered login, the first step again.
    EXPECT_LE(*drops[4].duration, session::Seconds(0.02 * 1.2));
}

// A deadline shorter than the lookup: the lookup finishes (getaddrinfo cannot be cancelled) after
// the deadline has passed; the attempt has ended there, and no connect follows it.
TEST_F(TerminalConnection, TheConnectDeadlineEndsTheAttemptEvenWhenTheLookupCompletesLater)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        EventLog attemptLog;
        auto options = Options();
        options.host = "localhost";
        options.connectTimeout = session::Duration(1);
        {
            TerminalRun terminal(std::move(options), attemptLog);
            ASSERT_TRUE(attemptLog.WaitFor("error"));
        }
        EXPECT_EQ(attemptLog.Count("connected"), 0u);
        EXPECT_EQ(attemptLog.Of("error").front().error, ErrorKind::ConnectTimeout);
    }
    EXPECT_FALSE(server.Accept(std::chrono::milliseconds(100)));
}

// A server that accepts and never reads: the terminal's first large frame fills both sockets'
// buffers and its write never completes.
class StuckWrite : public TerminalTest
{
protected:
    void SetUp() override
    {
#ifdef _WIN32
        // Under wine a write to a peer that never reads does not stay pending as on Linux, so
        // nothing here would ever stick; the deadline and the queue's bound are the same code.
        GTEST_SKIP() << "a write does not stick under wine's Winsock";
#endif
        TerminalTest::SetUp();
    }

    session::TerminalOptions StuckOptions()
    {
        auto options = Options();
        // More than loopback's socket buffers hold on both sides together.
        const std::vector<std::uint8_t> body(16 * 1024 * 1024, 0x5A);
        options.handBuilt.push_back(
            protocol::BuildFrame(0x42, 0, body.data(), body.size(), TestKey()));
        options.heartbeatEvery = session::Seconds(0.005);
        options.maxQueuedFrames = 3;
        return options;
    }
};

// The write deadline ends the connection, and the frames past the queue's bound are dropped and
// reported instead of piling up.
TEST_F(StuckWrite, TheWriteDeadlineEndsTheConnectionAndTheQueueIsBounded)
{
    auto options = StuckOptions();
    options.writeTimeout = session::Seconds(0.3);
    auto *peer = StartAndAccept(std::move(options));
    ASSERT_TRUE(peer);
    ASSERT_TRUE(log.WaitFor("stopped"));

    const auto dropped = log.Of("dropped");
    ASSERT_FALSE(dropped.empty());
    for (const auto &event : dropped) {
        EXPECT_EQ(event.origin, session::FrameOrigin::Heartbeat);
        EXPECT_EQ(event.unanswered, 3u);
    }
    const auto drop = log.Of("disconnected");
    ASSERT_EQ(drop.size(), 1u);
    EXPECT_TRUE(drop[0].writeTimedOut);
    EXPECT_FALSE(drop[0].byUs);
    // The login went out; the large frame never did, and nothing after it.
    EXPECT_EQ(log.Count("sent"), 1u);
}

// Stopping does not wait for a write the server will never take (the deadline here is far).
TEST_F(StuckWrite, StopDoesNotWaitForTheWriteDeadline)
{
    auto options = StuckOptions();
    options.writeTimeout = session::Seconds(3600);
    auto *peer = StartAndAccept(std::move(options));
    ASSERT_TRUE(peer);
    ASSERT_TRUE(log.WaitFor("dropped"));
    run->Terminal().Stop();
    ASSERT_TRUE(log.WaitFor("stopped"));
    EXPECT_EQ(log.Count("disconnected"), 1u);
}

} // namespace
} // namespace sessiontest
