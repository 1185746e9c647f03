// The reply rule: which owed request a reply answers (its check bytes, else its type, else the
// oldest), late requests kept for their late replies and then forgotten, and the bounds on what is
// kept. Times are handed in, so every case is exact.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/reply_matcher.h"

namespace {

using namespace std::chrono_literals;
using session::MatchedBy;
using session::ReplyMatcher;
using Clock = std::chrono::steady_clock;

// Counts from the clock's epoch. No test reads the real clock, so a boundary such as 999 ms
// against 1000 ms can be hit exactly.
Clock::time_point At(std::chrono::milliseconds ms)
{
    return Clock::time_point(ms);
}

// Only the first byte differs between requests; the other three are shared, so a match has to
// compare all four bytes to tell two requests apart.
protocol::FrameCheckValue Check(std::uint8_t first)
{
    return {first, 0xA1, 0xB2, 0xC3};
}

// The check byte doubles as the tag, so a test can see which request came back. The sequence
// number is left unset here, because Owe hands it out.
ReplyMatcher::Request Request(
    std::uint16_t type, std::uint8_t check, std::chrono::milliseconds sent)
{
    ReplyMatcher::Request r;
    r.sentAt = At(sent);
    r.msgType = type;
    r.param = 0x01020304;
    r.check = Check(check);
    r.tag = check;
    return r;
}

// The reference server's body: the request's four check bytes.
std::vector<std::uint8_t> EchoOf(std::uint8_t check)
{
    const auto c = Check(check);
    return {c.begin(), c.end()};
}

// One row of the rule table. Each row runs on its own matcher, which is why its sequence numbers
// start at 1.
struct RuleCase
{
    const char *name;
    std::vector<ReplyMatcher::Request> owed; // owed in this order: sequence numbers 1, 2, 3
    std::uint16_t replyType;
    std::vector<std::uint8_t> replyBody;
    std::uint64_t answers; // the sequence number of the request it answers
    MatchedBy by;
};

TEST(ReplyMatcherRule, AReplyAnswersTheRequestTheRuleNames)
{
    // Three bytes, shorter than a check, so this body can never match by check and the later rules
    // have to decide.
    const std::vector<std::uint8_t> none {0x00, 0x11, 0x22};
    // A position body that carries the second request's check after other bytes.
    std::vector<std::uint8_t> inside {0x10, 0x20, 0x30};
    // Gives 10 20 30 02 A1 B2 C3 40: the check starts at offset 3 and is not at the end, so
    // neither a prefix nor a suffix comparison would find it.
    for (const auto b : EchoOf(2))
        inside.push_back(b);
    inside.push_back(0x40);

    // A reply's type is the request's with 0x80 set: 0x91 answers 0x11 and 0x83 answers 0x03. In
    // the row that replies with a bare 0x11, a 0x11 request is owed, yet the answer is the older
    // 0x01 request, since equal types do not count as a match.
    const RuleCase cases[] = {
        {"echoed check picks its request, not the oldest of its type",
            {Request(0x11, 1, 0ms), Request(0x11, 2, 10ms)}, 0x91, EchoOf(2), 2, MatchedBy::Check},
        {"check bytes anywhere in the body", {Request(0x11, 1, 0ms), Request(0x11, 2, 10ms)}, 0x91,
            inside, 2, MatchedBy::Check},
        {"the check outranks the type", {Request(0x03, 1, 0ms), Request(0x11, 2, 10ms)}, 0x83,
            EchoOf(2), 2, MatchedBy::Check},
        {"same check twice: the older", {Request(0x03, 7, 0ms), Request(0x03, 7, 10ms)}, 0x83,
            EchoOf(7), 1, MatchedBy::Check},
        {"no check: the oldest of the type with the high bit",
            {Request(0x03, 1, 0ms), Request(0x11, 2, 10ms), Request(0x11, 3, 20ms)}, 0x91, none, 2,
            MatchedBy::Type},
        {"no check, no type: the oldest", {Request(0x03, 1, 0ms), Request(0x11, 2, 10ms)}, 0x55,
            none, 1, MatchedBy::Oldest},
        {"type without the high bit is not its answer",
            {Request(0x01, 1, 0ms), Request(0x11, 2, 10ms)}, 0x11, none, 1, MatchedBy::Oldest},
        {"an empty body", {Request(0x01, 1, 0ms), Request(0x03, 2, 10ms)}, 0x83, {}, 2,
            MatchedBy::Type},
    };
    for (const RuleCase &c : cases) {
        SCOPED_TRACE(c.name);
        ReplyMatcher matcher(5s);
        for (const auto &request : c.owed)
            matcher.Owe(request);
        // 100 ms is far inside the 5 s timeout, so no row can come out late.
        const auto answer = matcher.Match(c.replyType, c.replyBody, At(100ms));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->request.sequence, c.answers);
        EXPECT_EQ(answer->by, c.by);
        // Measured from the matched request's own send time: 90 ms when the request sent at 10 ms
        // is the answer, 100 ms for one sent at 0 ms.
        EXPECT_EQ(answer->roundTrip, At(100ms) - answer->request.sentAt);
        EXPECT_FALSE(answer->late);
        EXPECT_EQ(matcher.Owing(), c.owed.size() - 1);
    }
}

TEST(ReplyMatcherRule, NothingOwedAnswersNothing)
{
    ReplyMatcher matcher(5s);
    // With nothing owed, even the fallback to the oldest has no candidate.
    EXPECT_FALSE(matcher.Match(0x81, EchoOf(1), At(0ms)));
    matcher.Owe(Request(0x01, 1, 0ms));
    ASSERT_TRUE(matcher.Match(0x81, EchoOf(1), At(1ms)));
    EXPECT_FALSE(matcher.Match(0x81, EchoOf(1), At(2ms))) << "one reply per request";
}

TEST(ReplyMatcherRule, RepliesInReverseOrderKeepTheirTrueRoundTrips)
{
    ReplyMatcher matcher(5s);
    matcher.Owe(Request(0x11, 1, 0ms));
    matcher.Owe(Request(0x11, 2, 100ms));
    // The newer request is answered first. Matching by type alone would pick tag 1 here and give
    // 300 ms instead of 300 - 100 = 200 ms.
    const auto second = matcher.Match(0x91, EchoOf(2), At(300ms));
    const auto first = matcher.Match(0x91, EchoOf(1), At(400ms));
    ASSERT_TRUE(second && first);
    EXPECT_EQ(second->request.tag, 2u);
    EXPECT_EQ(second->roundTrip, 200ms);
    EXPECT_EQ(first->request.tag, 1u);
    EXPECT_EQ(first->roundTrip, 400ms);
}

TEST(ReplyMatcherTimeout, ALateRequestIsReportedOnceAndItsReplyIsLateWithItsTrueRoundTrip)
{
    // The reference server 1.2 timeouts slow: every request times out, then its reply comes.
    ReplyMatcher matcher(5s);
    std::vector<ReplyMatcher::Owed> timedOut;
    matcher.Owe(Request(0x01, 1, 0ms));
    matcher.Owe(Request(0x03, 2, 1000ms));
    EXPECT_EQ(matcher.NextDeadline(), At(5000ms));

    // The deadline is inclusive: a request sent at 0 ms with a 5 s timeout is late at exactly 5000
    // ms. The second, sent at 1000 ms, has until 6000 ms.
    matcher.Expire(At(5000ms), timedOut);
    ASSERT_EQ(timedOut.size(), 1u);
    EXPECT_EQ(timedOut[0].tag, 1u);
    EXPECT_EQ(matcher.Awaiting(), 1u);
    // Owing still counts the late request, kept for its reply, while Awaiting counts just those
    // within their timeout.
    EXPECT_EQ(matcher.Owing(), 2u);
    // Expire appends to the vector without clearing it, so an unchanged size shows that nothing
    // was reported again.
    matcher.Expire(At(5500ms), timedOut);
    EXPECT_EQ(timedOut.size(), 1u) << "reported once";

    const auto login = matcher.Match(0x81, EchoOf(1), At(6000ms));
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->late);
    EXPECT_EQ(login->roundTrip, 6000ms);
    EXPECT_EQ(login->request.tag, 1u) << "the late reply takes nobody else's request";

    matcher.Expire(At(6000ms), timedOut);
    ASSERT_EQ(timedOut.size(), 2u);
    const auto heartbeat = matcher.Match(0x83, EchoOf(2), At(7000ms));
    ASSERT_TRUE(heartbeat);
    EXPECT_TRUE(heartbeat->late);
    EXPECT_EQ(heartbeat->roundTrip, 6000ms);
    EXPECT_EQ(matcher.Owing(), 0u);
    EXPECT_FALSE(matcher.NextDeadline());
}

TEST(ReplyMatcherTimeout, UnansweredHeartbeatsDoNotShiftThePositionsAnswers)
{
    // A server that answers positions and never heartbeats, without echoing checks.
    ReplyMatcher matcher(1s);
    std::vector<ReplyMatcher::Owed> timedOut;
    const std::vector<std::uint8_t> noEcho {0xEE};
    // Heartbeats go out at 0, 600, 1200, 1800 and 2400 ms, each 1 ms before a position. They pile
    // up as the oldest requests owed, so falling back to the oldest would hand them the positions'
    // replies.
    for (int i = 0; i < 5; ++i) {
        const auto t = std::chrono::milliseconds(i * 600);
        matcher.Owe(Request(0x03, static_cast<std::uint8_t>(2 * i + 1), t));
        matcher.Owe(Request(0x11, static_cast<std::uint8_t>(2 * i + 2), t + 1ms));
        matcher.Expire(At(t + 1ms), timedOut);
        const auto answer = matcher.Match(0x91, noEcho, At(t + 21ms));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->request.msgType, 0x11);
        EXPECT_EQ(answer->roundTrip, 20ms);
        EXPECT_FALSE(answer->late);
    }
    // The last heartbeat falls due at 2400 + 1000 = 3400 ms, so by 4000 ms all five have been
    // reported.
    matcher.Expire(At(4000ms), timedOut);
    EXPECT_EQ(timedOut.size(), 5u);
    for (const auto &heartbeat : timedOut)
        EXPECT_EQ(heartbeat.msgType, 0x03);
}

TEST(ReplyMatcherTimeout, LateRequestsAreForgottenAfterTenTimeouts)
{
    ReplyMatcher matcher(100ms);
    std::vector<ReplyMatcher::Owed> timedOut;
    matcher.Owe(Request(0x03, 1, 0ms));
    matcher.Expire(At(100ms), timedOut);
    // Once a request is late, its next deadline is the moment it is forgotten, counted from
    // sending: 0 + 10 * 100 ms.
    EXPECT_EQ(matcher.NextDeadline(), At(1000ms));
    matcher.Expire(At(999ms), timedOut);
    EXPECT_EQ(matcher.Owing(), 1u);
    matcher.Expire(At(1000ms), timedOut);
    EXPECT_EQ(matcher.Owing(), 0u);
    EXPECT_EQ(matcher.Forgotten(), 1u);

    // A reply later than that answers nothing, even without Expire in between.
    matcher.Owe(Request(0x03, 2, 2000ms));
    matcher.Expire(At(2100ms), timedOut);
    // Sent at 2000 ms, so forgotten from 3000 ms on. Match has to check the age itself, because no
    // Expire has run since 2100 ms.
    EXPECT_FALSE(matcher.Match(0x83, EchoOf(2), At(3000ms)));
}

TEST(ReplyMatcherTimeout, ANewRequestsTimeoutComesBeforeAnOldOnesForgetting)
{
    ReplyMatcher matcher(100ms);
    std::vector<ReplyMatcher::Owed> timedOut;
    matcher.Owe(Request(0x03, 1, 0ms));
    matcher.Expire(At(100ms), timedOut);
    matcher.Owe(Request(0x03, 2, 200ms));
    // The older request is not forgotten until 1000 ms, but the newer one times out at 200 + 100
    // ms. Taking the deadline from the oldest entry alone would wake the caller too late.
    EXPECT_EQ(matcher.NextDeadline(), At(300ms));
}

TEST(ReplyMatcherBounds, LateRequestsKeptAreBounded)
{
    ReplyMatcher matcher(10ms);
    std::vector<ReplyMatcher::Owed> timedOut;
    const std::size_t sent = session::kMaxKeptLate + 10;
    for (std::size_t i = 0; i < sent; ++i)
        matcher.Owe(Request(0x03, 1, 0ms));
    // Due at 15 ms, so it is still awaited when Expire runs at 10 ms and does not count against
    // the bound on late requests.
    matcher.Owe(Request(0x11, 2, 5ms));
    matcher.Expire(At(10ms), timedOut);
    EXPECT_EQ(timedOut.size(), sent) << "every one is reported";
    EXPECT_EQ(matcher.Owing(), session::kMaxKeptLate + 1);
    EXPECT_EQ(matcher.Awaiting(), 1u) << "within its timeout: always kept";
    EXPECT_EQ(matcher.Forgotten(), 10u);
    // The oldest went: the first kept is the eleventh.
    const auto answer = matcher.Match(0x83, EchoOf(1), At(11ms));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->request.sequence, 11u);
}

TEST(ReplyMatcherBounds, WithoutATimeoutNothingIsLateAndWhatIsKeptIsBounded)
{
    // A zero timeout means no timeout, not one that passes at once. Requests then never turn late,
    // so the bound has to apply to the waiting ones.
    ReplyMatcher matcher(0s);
    std::vector<ReplyMatcher::Owed> timedOut;
    for (std::size_t i = 0; i < session::kMaxKeptLate + 3; ++i)
        matcher.Owe(Request(0x03, 1, 0ms));
    matcher.Expire(At(1000000s), timedOut);
    EXPECT_TRUE(timedOut.empty());
    EXPECT_FALSE(matcher.NextDeadline());
    EXPECT_EQ(matcher.Owing(), session::kMaxKeptLate);
    EXPECT_EQ(matcher.Forgotten(), 3u);
    const auto answer = matcher.Match(0x83, EchoOf(1), At(1000000s));
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->late);
}

TEST(ReplyMatcherBounds, AHugeTimeoutDoesNotWrapTheDeadline)
{
    ReplyMatcher matcher(Clock::duration::max());
    matcher.Owe(Request(0x03, 1, 1000ms));
    // Adding the send time to the largest duration would overflow, so the deadline stops at the
    // clock's maximum. A wrapped one would lie in the past and Expire would report the request at
    // once.
    EXPECT_EQ(matcher.NextDeadline(), Clock::time_point::max());
    std::vector<ReplyMatcher::Owed> timedOut;
    matcher.Expire(At(5000ms), timedOut);
    EXPECT_TRUE(timedOut.empty());
}

TEST(ReplyMatcherConnection, ClearForgetsEverythingAndCountsWhatWasAwaited)
{
    ReplyMatcher matcher(100ms);
    std::vector<ReplyMatcher::Owed> timedOut;
    matcher.Owe(Request(0x01, 1, 0ms));
    matcher.Owe(Request(0x03, 2, 150ms));
    matcher.Owe(Request(0x03, 3, 160ms));
    // At 150 ms only the first request, due at 100 ms, is late; the others are due at 250 and 260
    // ms. Clear therefore counts two, though it removes all three.
    matcher.Expire(At(150ms), timedOut);
    EXPECT_EQ(matcher.Clear(), 2u) << "the late one was reported already";
    EXPECT_EQ(matcher.Owing(), 0u);
    EXPECT_FALSE(matcher.Match(0x81, EchoOf(1), At(200ms)));
    // Sequence numbers go on, so events of two connections never share one.
    EXPECT_EQ(matcher.Owe(Request(0x01, 4, 300ms)), 4u);
}

TEST(ReplyMatcherRequest, TheRequestOfAFrameIsReadFromItsHeaderAndLastFourBytes)
{
    // Every byte not set below stays zero. The check is taken from the end of the frame, here
    // offsets 20 to 23.
    std::vector<std::uint8_t> frame(24, 0);
    frame[0] = 0xF9;
    frame[1] = 0x9F;
    frame[2] = 0x11; // type, little-endian
    frame[12] = 0x04; // param 0x01020304
    frame[13] = 0x03;
    frame[14] = 0x02;
    frame[15] = 0x01;
    frame[20] = 0xDE;
    frame[21] = 0xAD;
    frame[22] = 0xBE;
    frame[23] = 0xEF;
    const auto request = ReplyMatcher::RequestOf(frame, At(5ms), 42);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->msgType, 0x11);
    EXPECT_EQ(request->param, 0x01020304u);
    EXPECT_EQ(request->check, (protocol::FrameCheckValue {0xDE, 0xAD, 0xBE, 0xEF}));
    EXPECT_EQ(request->sentAt, At(5ms));
    EXPECT_EQ(request->tag, 42u);
    // A span of 19 bytes is too short to be read as a request, so the result is empty. The tag
    // argument is optional and left out here.
    EXPECT_FALSE(ReplyMatcher::RequestOf(std::span(frame).first(19), At(5ms)));
}

} // namespace
