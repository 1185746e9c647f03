// Replies: each frame received is matched with the oldest frame waiting, its check verified with
// the terminal's key; frames left without a reply time out; other bytes are reported as such.
#include "tests/session/terminal_fixture.h"

namespace sessiontest {
namespace {

using TerminalReplies = TerminalTest;

TEST_F(TerminalReplies, ReplyIsMatchedWithItsFrameAndItsCheckVerified)
{
    auto options = Options();
    options.heartbeatEvery = session::Seconds(0.02);
    options.frameLimit = 2;
    options.replyTimeout = session::Seconds(5);
    Start(std::move(options));

    auto peer = server.Accept();
    ASSERT_TRUE(peer);
    ASSERT_TRUE(WaitForFrames(*peer, 2));
    const auto frames = FramesOf(peer->Received());
    // The login is answered with the right key, the heartbeat with another one.
    ASSERT_TRUE(peer->Send(ReplyTo(frames[0])));
    ASSERT_TRUE(peer->Send(ReplyTo(frames[1], protocol::DeriveKeyText(u"other").keyText)));

    ASSERT_TRUE(log.WaitFor("stopped"));
    const auto received = log.Of("received");
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].msgType, 0x81);
    EXPECT_TRUE(received[0].checkOk);
    EXPECT_EQ(received[1].msgType, 0x83);
    EXPECT_FALSE(received[1].checkOk);
    for (const auto &reply : received) {
        ASSERT_TRUE(reply.duration);
        EXPECT_GT(*reply.duration, session::Duration::zero());
    }
    EXPECT_EQ(log.Count("reply_timeout"), 0u);
    EXPECT_EQ(log.Of("disconnected").front().unanswered, 0u);
}

TEST_F(TerminalReplies, AFrameWithoutReplyTimesOutAndTheRunStillEnds)
{
    auto options = Options();
    options.frameLimit = 1;
    options.replyTimeout = session::Seconds(0.05);
    auto *peer = StartAndAccept(std::move(options));
    ASSERT_TRUE(peer);
    ASSERT_TRUE(WaitForFrames(*peer, 1));

    ASSERT_TRUE(log.WaitFor("stopped"));
    const auto late = log.Of("reply_timeout");
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].msgType, protocol::MSG_LOGIN);
    ASSERT_TRUE(late[0].duration);
    EXPECT_GE(*late[0].duration, session::Seconds(0.05));
    EXPECT_EQ(log.Kinds({"reply_timeout", "disconnected", "stopped"}),
        "reply_timeout disconnected stopped");
    EXPECT_TRUE(peer->WaitForClientClose());
}

TEST_F(TerminalReplies, StoppingAfterRepliesWaitsForTheLastReply)
{
    auto options = Options();
    options.frameLimit = 1;
    options.replyTimeout = session::Seconds(5);
    auto *peer = StartAndAccept(std::move(options));
    ASSERT_TRUE(peer);
    ASSERT_TRUE(WaitForFrames(*peer, 1));
    ASSERT_TRUE(log.WaitFor("sent"));
    // Sent, limit reached, but still connected: the reply is awaited.
    EXPECT_FALSE(peer->WaitForClientClose(std::chrono::milliseconds(50)));
    ASSERT_TRUE(peer->Send(ReplyTo(FramesOf(peer->Received())[0])));
    EXPECT_TRUE(peer->WaitForClientClose());
    ASSERT_TRUE(log.WaitFor("stopped"));
    EXPECT_EQ(log.Kinds({"sent", "received", "disconnected", "stopped"}),
        "sent received disconnected stopped");
}

TEST_F(TerminalReplies, BytesThatAreNotAFrameAreReportedAsUnrecognised)
{
    auto *peer = StartAndAccept(Options());
    ASSERT_TRUE(peer);
    ASSERT_TRUE(WaitForFrames(*peer, 1));
    const std::vector<std::uint8_t> noise {'h', 'e', 'l', 'l', 'o'};
    auto reply = ReplyTo(FramesOf(peer->Received())[0]);
    // Noise, then a reply cut in two: the reply still comes out whole.
    ASSERT_TRUE(peer->Send(noise));
    ASSERT_TRUE(peer->Send(std::span(reply).first(7)));
    ASSERT_TRUE(log.WaitFor("unrecognised"));
    ASSERT_TRUE(peer->Send(std::span(reply).subspan(7)));
    ASSERT_TRUE(log.WaitFor("received"));
    EXPECT_EQ(log.Of("unrecognised").front().bytes, noise);
    EXPECT_EQ(log.Of("received").front().bytes, reply);
}

TEST_F(TerminalReplies, FramesLeftWaitingWhenTheServerDropsAreCounted)
{
    auto options = Options();
    options.heartbeatEvery = session::Seconds(0.01);
    options.frameLimit = 3;
    options.replyTimeout = session::Seconds(5);
    auto *peer = StartAndAccept(std::move(options));
    ASSERT_TRUE(peer);
    ASSERT_TRUE(WaitForFrames(*peer, 3));
    ASSERT_TRUE(peer->Send(ReplyTo(FramesOf(peer->Received())[0])));
    ASSERT_TRUE(log.WaitFor("received"));
    peer->Close();
    ASSERT_TRUE(log.WaitFor("stopped"));
    const auto drop = log.Of("disconnected");
    ASSERT_EQ(drop.size(), 1u);
    EXPECT_EQ(drop.front().unanswered, 2u);
    EXPECT_FALSE(drop.front().byUs);
}

} // namespace
} // namespace sessiontest
