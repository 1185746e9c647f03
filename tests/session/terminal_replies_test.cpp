// Replies: each frame received is paired with the frame it answers by the reply rule, its check
// verified with the terminal's key; frames left without a reply time out once and their late
// replies still find them; other bytes are reported as such.
#include <map>
#include <set>
#include <thread>

#include "session/position_source.h"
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

// Servers that misbehave in the ways that shift a naive pairing (the next reply with the oldest
// frame waiting): each reply must still name the frame it answers and its true round trip.
using ReplyPairing = TerminalTest;

// The reply's body as the server builds it: the request's check (the reference server's way,
// found by the check rule) or nothing (found by type alone).
enum class ReplyBody
{
    Check,
    Empty
};

std::vector<std::uint8_t> Answer(const protocol::DecodedFrame &request, ReplyBody body)
{
    if (body == ReplyBody::Check)
        return ReplyTo(request);
    return protocol::BuildFrame(static_cast<std::uint16_t>(request.header.msgType | 0x80),
        request.header.param, nullptr, 0, TestKey());
}

// Every reply that answered something answered a frame that was sent, of the type the reply
// answers.
void ExpectEachReplyNamesItsRequest(const EventLog &log)
{
    std::map<std::uint64_t, Event> sent;
    for (const auto &event : log.Of("sent")) {
        EXPECT_TRUE(sent.emplace(event.sequence, event).second) << "sequence given twice";
        EXPECT_NE(event.sequence, 0u);
    }
    for (const auto &reply : log.Of("received")) {
        ASSERT_NE(reply.sequence, 0u);
        ASSERT_TRUE(sent.count(reply.sequence)) << reply.sequence;
        const Event &request = sent.at(reply.sequence);
        EXPECT_EQ(reply.answeredType, request.msgType) << reply.sequence;
        EXPECT_EQ(reply.msgType, request.msgType | 0x80) << reply.sequence;
    }
}

class DelayedReplies : public ReplyPairing, public ::testing::WithParamInterface<ReplyBody>
{ };

// Each reply comes 1.2 timeouts after its frame: each frame times out once, and its reply is
// reported late with a round trip of at least the delay. Pairing a late reply with the oldest
// frame still waiting (the frame sent after it) gives a round trip shorter than the delay.
TEST_P(DelayedReplies, ALateReplyIsItsOwnFramesWithItsTrueRoundTrip)
{
    const auto timeout = 250ms;
    const auto delay = 300ms;
    auto options = Options();
    options.heartbeatEvery = session::Seconds(0.1);
    options.replyTimeout = timeout;
    auto *peer = StartAndAccept(std::move(options));
    ASSERT_TRUE(peer);

    constexpr std::size_t kReplies = 4;
    std::vector<std::chrono::steady_clock::time_point> seenAt; // no earlier than each arrival
    for (std::size_t answered = 0; answered < kReplies; ++answered) {
        ASSERT_TRUE(WaitForFrames(*peer, answered + 1));
        const auto frames = FramesOf(peer->Received());
        seenAt.resize(frames.size(), std::chrono::steady_clock::now());
        std::this_thread::sleep_until(seenAt[answered] + delay);
        ASSERT_TRUE(peer->Send(Answer(frames[answered], GetParam())));
    }
    ASSERT_TRUE(log.WaitFor("received", kReplies));
    ASSERT_TRUE(log.WaitFor("reply_timeout", kReplies));
    run.reset();

    ExpectEachReplyNamesItsRequest(log);
    const auto received = log.Of("received");
    ASSERT_GE(received.size(), kReplies);
    for (std::size_t i = 0; i < kReplies; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(received[i].sequence, i + 1); // each frame's own reply, in order
        EXPECT_TRUE(received[i].late);
        ASSERT_TRUE(received[i].duration);
        EXPECT_GE(*received[i].duration, delay);
        EXPECT_LT(*received[i].duration, delay + kWaitTimeout);
    }
    // Each frame timed out once, however late its reply.
    std::set<std::uint64_t> timedOut;
    for (const auto &event : log.Of("reply_timeout"))
        EXPECT_TRUE(timedOut.insert(event.sequence).second) << event.sequence;
    for (std::uint64_t sequence = 1; sequence <= kReplies; ++sequence)
        EXPECT_TRUE(timedOut.count(sequence)) << sequence;
}

INSTANTIATE_TEST_SUITE_P(ByCheckOrByType, DelayedReplies,
    ::testing::Values(ReplyBody::Check, ReplyBody::Empty),
    [](const auto &info) { return info.param == ReplyBody::Check ? "Check" : "Type"; });

class UnansweredHeartbeats : public ReplyPairing, public ::testing::WithParamInterface<ReplyBody>
{ };

// The server answers the login and every position at once, and never a heartbeat: each reply is
// its position's, with a short round trip, and only heartbeats time out. Pairing with the oldest
// frame waiting would hand the positions' replies to the unanswered heartbeats.
TEST_P(UnansweredHeartbeats, PositionsRepliesAreThePositions)
{
    auto options = Options();
    options.heartbeatEvery = session::Seconds(0.03);
    options.positionEvery = session::Seconds(0.05);
    options.positions = std::make_unique<session::FixedPosition>(116.4, 39.9);
    options.replyTimeout = session::Seconds(5);
    auto *peer = StartAndAccept(std::move(options));
    ASSERT_TRUE(peer);

    std::size_t seen = 0, positions = 0;
    while (positions < 4) {
        ASSERT_TRUE(WaitForFrames(*peer, seen + 1));
        const auto frames = FramesOf(peer->Received());
        for (; seen < frames.size(); ++seen) {
            if (frames[seen].header.msgType == protocol::MSG_HEARTBEAT)
                continue;
            positions += frames[seen].position ? 1 : 0;
            ASSERT_TRUE(peer->Send(Answer(frames[seen], GetParam())));
        }
    }
    ASSERT_TRUE(log.WaitFor("received", 5));
    run.reset();

    ExpectEachReplyNamesItsRequest(log);
    const auto received = log.Of("received");
    EXPECT_EQ(received[0].answeredType, protocol::MSG_LOGIN);
    for (const auto &reply : received) {
        EXPECT_NE(reply.answeredType, protocol::MSG_HEARTBEAT);
        EXPECT_FALSE(reply.late);
        ASSERT_TRUE(reply.duration);
        // Answered at once; a heartbeat sent before the position would make it 30 ms or more
        // older at every step, and growing.
        EXPECT_LT(*reply.duration, 5s);
    }
    // The heartbeats were sent before the positions they would have been paired with: at the
    // end, every heartbeat is still owed and no position is.
    const auto drop = log.Of("disconnected");
    ASSERT_EQ(drop.size(), 1u);
    std::size_t heartbeatsSent = 0;
    for (const auto &event : log.Of("sent"))
        heartbeatsSent += event.msgType == protocol::MSG_HEARTBEAT ? 1 : 0;
    EXPECT_GT(heartbeatsSent, 0u);
    EXPECT_GE(drop[0].unanswered, heartbeatsSent);
}

INSTANTIATE_TEST_SUITE_P(ByCheckOrByType, UnansweredHeartbeats,
    ::testing::Values(ReplyBody::Check, ReplyBody::Empty),
    [](const auto &info) { return info.param == ReplyBody::Check ? "Check" : "Type"; });

class ReversedReplies : public ReplyPairing, public ::testing::WithParamInterface<ReplyBody>
{ };

// The server answers the heartbeat before the login: each reply still names its own frame, and
// the login's round trip, sent first and answered last, is the longer by the heartbeat's delay.
TEST_P(ReversedReplies, EachReplyFindsItsFrame)
{
    auto options = Options();
    options.heartbeatEvery = session::Seconds(0.2);
    options.replyTimeout = session::Seconds(5);
    auto *peer = StartAndAccept(std::move(options));
    ASSERT_TRUE(peer);
    ASSERT_TRUE(WaitForFrames(*peer, 2));
    const auto frames = FramesOf(peer->Received());
    ASSERT_EQ(frames[0].header.msgType, protocol::MSG_LOGIN);
    ASSERT_EQ(frames[1].header.msgType, protocol::MSG_HEARTBEAT);
    ASSERT_TRUE(peer->Send(Answer(frames[1], GetParam())));
    ASSERT_TRUE(log.WaitFor("received"));
    ASSERT_TRUE(peer->Send(Answer(frames[0], GetParam())));
    ASSERT_TRUE(log.WaitFor("received", 2));
    run.reset();

    ExpectEachReplyNamesItsRequest(log);
    const auto received = log.Of("received");
    EXPECT_EQ(received[0].answeredType, protocol::MSG_HEARTBEAT);
    EXPECT_EQ(received[0].sequence, 2u);
    EXPECT_EQ(received[1].answeredType, protocol::MSG_LOGIN);
    EXPECT_EQ(received[1].sequence, 1u);
    ASSERT_TRUE(received[0].duration && received[1].duration);
    EXPECT_GE(*received[1].duration, *received[0].duration + 200ms);
}

INSTANTIATE_TEST_SUITE_P(ByCheckOrByType, ReversedReplies,
    ::testing::Values(ReplyBody::Check, ReplyBody::Empty),
    [](const auto &info) { return info.param == ReplyBody::Check ? "Check" : "Type"; });

// A reply to nothing owed answers nothing: it is reported without a request.
TEST_F(ReplyPairing, AReplyWhenNothingIsOwedAnswersNothing)
{
    auto *peer = StartAndAccept(Options());
    ASSERT_TRUE(peer);
    ASSERT_TRUE(WaitForFrames(*peer, 1));
    const auto login = FramesOf(peer->Received())[0];
    ASSERT_TRUE(peer->Send(ReplyTo(login)));
    ASSERT_TRUE(peer->Send(ReplyTo(login)));
    ASSERT_TRUE(log.WaitFor("received", 2));
    const auto received = log.Of("received");
    EXPECT_EQ(received[0].sequence, 1u);
    EXPECT_EQ(received[1].sequence, 0u);
    EXPECT_FALSE(received[1].duration);
}

} // namespace
} // namespace sessiontest
