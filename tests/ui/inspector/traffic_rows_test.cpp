// The inspector's rows without a window: frames split across receives, other bytes, the check for
// a key and without one, the request each reply answers and the time it took on its own
// connection, bytes held at the end; and the session's capture within its bound.
#include <gtest/gtest.h>

#include "protocol/frame.h"
#include "ui/inspector/session_capture.h"
#include "ui/inspector/traffic_rows.h"

namespace {

using inspector::RowCheck;
using inspector::RowDirection;
using inspector::TrafficRow;
using namespace std::chrono_literals;

// A fixed moment in place of the current time, so that the expected times and round trips below
// are exact offsets from it.
const net::TrafficClock::time_point kStart {std::chrono::seconds(1'800'000'000)};

// The result has to be kept in a variable by the caller, because RowMaker takes the key by pointer
// and reads a null pointer as no key at all.
protocol::KeyText Key(std::u16string_view text)
{
    return protocol::DeriveKeyText(text).keyText;
}

// The body is filler; the length is what matters. Header and check add 20 bytes, so a body of 24
// makes 44 and one of 8 makes 28.
std::vector<std::uint8_t> Frame(
    std::uint16_t type, std::uint32_t param, std::size_t bodySize, const protocol::KeyText &key)
{
    const std::vector<std::uint8_t> body(bodySize, 0x42);
    return protocol::BuildFrame(type, param, body.data(), body.size(), key);
}

// The stream is two stray bytes and the same 26-byte reply twice, 54 bytes. Cuts run from 0 to 54,
// so the two ends of the range also give an empty receive.
TEST(RowMaker, ReceivedFramesWhateverTheirSplitWithOtherBytesAndTheRequestTheFirstAnswers)
{
    const protocol::KeyText key = Key(u"secret");
    const std::vector<std::uint8_t> reply = Frame(0x81, 0x0A0B0C0D, 6, key);
    std::vector<std::uint8_t> stream = {0x01, 0x02}; // no frame starts here
    stream.insert(stream.end(), reply.begin(), reply.end());
    stream.insert(stream.end(), reply.begin(), reply.end());

    // Every split of the stream into two receives gives the same rows.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        // A new maker for each cut, so that no held bytes or unanswered requests carry over from
        // the previous one.
        inspector::RowMaker maker;
        std::vector<TrafficRow> rows;
        maker.Connected();
        const std::vector<std::uint8_t> login = Frame(protocol::MSG_LOGIN, 0x01020304, 24, key);
        maker.Sent(kStart, login, &key, rows);
        maker.Received(kStart + 3ms, {stream.data(), cut}, &key, rows);
        maker.Received(kStart + 5ms, {stream.data() + cut, stream.size() - cut}, &key, rows);

        // The login, at least one row of stray bytes, and two frames. It is a lower bound because
        // a cut at 1 may give the stray bytes one row apiece.
        ASSERT_GE(rows.size(), 4u);
        EXPECT_EQ(rows[0].direction, RowDirection::Sent);
        EXPECT_TRUE(rows[0].frame);
        EXPECT_EQ(rows[0].msgType, protocol::MSG_LOGIN);
        EXPECT_EQ(rows[0].param, 0x01020304u);
        EXPECT_EQ(rows[0].check, RowCheck::Right);
        EXPECT_FALSE(rows[0].roundTrip);
        EXPECT_EQ(rows[0].bytes, login);

        // The other bytes may come out in pieces; the frames come out whole, stamped with the
        // receive that completed them.
        std::vector<std::uint8_t> other;
        std::vector<const TrafficRow *> frames;
        for (std::size_t i = 1; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].direction, RowDirection::Received);
            if (rows[i].frame) {
                frames.push_back(&rows[i]);
            } else {
                // The stray bytes come ahead of both frames in the stream, so a row of them after
                // a frame would mean the order was lost.
                EXPECT_TRUE(frames.empty());
                EXPECT_FALSE(rows[i].roundTrip);
                other.insert(other.end(), rows[i].bytes.begin(), rows[i].bytes.end());
            }
        }
        EXPECT_EQ(other, (std::vector<std::uint8_t> {0x01, 0x02}));
        ASSERT_EQ(frames.size(), 2u);
        for (const TrafficRow *frame : frames) {
            EXPECT_EQ(frame->bytes, reply);
            EXPECT_EQ(frame->msgType, 0x81);
            EXPECT_EQ(frame->param, 0x0A0B0C0Du);
            EXPECT_EQ(frame->check, RowCheck::Right);
        }
        // One login, one answer: the second reply answers nothing.
        const bool completedFirst = cut >= 2 + reply.size();
        EXPECT_EQ(frames[0]->requestAt, kStart);
        // The first frame ends at byte 28. A cut at 27 leaves its last byte to the second receive,
        // giving 5ms; from 28 on it is complete in the first, giving 3ms.
        EXPECT_EQ(frames[0]->roundTrip, completedFirst ? 3ms : 5ms);
        EXPECT_FALSE(frames[1]->requestAt);
        EXPECT_FALSE(frames[1]->roundTrip);
    }
}

// Which request each reply answers, as the tools pair them: a reply carrying a request's check
// bytes is that request's, else the oldest request of its type, else the oldest owed. Pairing the
// next reply with the last (or the oldest) send instead goes wrong after one slow or missing reply.
TEST(RowMaker, EachReplyIsPairedWithTheRequestItAnswersWithItsTrueRoundTrip)
{
    const protocol::KeyText key = Key(u"secret");
    constexpr int kNone = -1;
    constexpr int kNoEcho = -1;
    // Steps are numbered from 0 with sends and replies counted together, and `echoes` and
    // `answers` hold such numbers. An answer has to name an earlier send, and an echo an earlier
    // step, as its frame must already be built.
    struct Step
    {
        bool send; // else a reply arrives
        std::uint16_t type; // the request's, or the reply's
        std::chrono::milliseconds at;
        int echoes = kNoEcho; // a reply: the step whose check bytes its body carries
        int answers = kNone; // a reply: the step it should be paired with
    };
    struct Case
    {
        const char *name;
        std::vector<Step> steps;
    };
    const std::uint16_t login = protocol::MSG_LOGIN;
    const std::uint16_t heartbeat = protocol::MSG_HEARTBEAT;
    const std::uint16_t position = protocol::MSG_POSITION;
    // In the second case the reply at 30ms belongs to the position sent at 0ms. The one at 50ms
    // belongs to step 2, the position sent at 20ms, for a round trip of 30ms. The heartbeat from
    // 10ms has been owed longer, but 0x91 goes to a position while one is waiting.
    const Case cases[] = {
        {"each reply slower than the next request",
            {{true, login, 0ms}, {true, heartbeat, 100ms}, {false, 0x81, 150ms, kNoEcho, 0},
                {false, 0x83, 250ms, kNoEcho, 1}}},
        {"heartbeats never answered, positions are",
            {{true, position, 0ms}, {true, heartbeat, 10ms}, {true, position, 20ms},
                {false, 0x91, 30ms, kNoEcho, 0}, {true, heartbeat, 40ms},
                {false, 0x91, 50ms, kNoEcho, 2}}},
        {"two answered in reverse order, each carrying its request's check",
            {{true, position, 0ms}, {true, position, 5ms}, {false, 0x91, 8ms, 1, 1},
                {false, 0x91, 9ms, 0, 0}}},
        {"a reply of a type nobody sent answers the oldest",
            {{true, heartbeat, 0ms}, {true, login, 2ms}, {false, 0x7E, 3ms, kNoEcho, 0},
                {false, 0x81, 4ms, kNoEcho, 1}}},
        {"a reply with nothing owed answers nothing",
            {{false, 0x81, 0ms}, {true, login, 1ms}, {false, 0x81, 2ms, kNoEcho, 1},
                {false, 0x81, 3ms}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        inspector::RowMaker maker;
        std::vector<TrafficRow> rows;
        std::vector<std::vector<std::uint8_t>> frames;
        maker.Connected();
        for (const Step &step : c.steps) {
            // An echoing reply has the request's last four bytes, its check, put in at offset 2,
            // so its body grows from 12 bytes to 16. The maker thus has to find them behind other
            // body bytes. The reference into `frames` is done with before the push_back below,
            // which may move the elements.
            std::vector<std::uint8_t> body(12, 0x33);
            if (step.echoes != kNoEcho) {
                const std::vector<std::uint8_t> &request = frames[step.echoes];
                body.insert(body.begin() + 2, request.end() - 4, request.end());
            }
            // The parameter takes the step's number: 0x5000, 0x5001 and so on. Without it the two
            // positions of the reverse-order case would be identical, checks included, and an echo
            // could not tell them apart.
            frames.push_back(protocol::BuildFrame(step.type,
                0x5000 + static_cast<std::uint32_t>(frames.size()), body.data(), body.size(), key));
            if (step.send)
                maker.Sent(kStart + step.at, frames.back(), &key, rows);
            else
                maker.Received(kStart + step.at, frames.back(), &key, rows);
        }
        // One row for each step, in order, is what lets row i be judged by step i below.
        ASSERT_EQ(rows.size(), c.steps.size());
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step &step = c.steps[i];
            // Sent rows stay without a pairing even after their reply arrives; the link is kept on
            // the reply's row.
            if (step.send || step.answers == kNone) {
                EXPECT_FALSE(rows[i].requestAt);
                EXPECT_FALSE(rows[i].roundTrip);
                continue;
            }
            // The first case's reply at 250ms answers the heartbeat of 100ms, so 150ms is
            // expected.
            const Step &request = c.steps[static_cast<std::size_t>(step.answers)];
            EXPECT_EQ(rows[i].requestAt, kStart + request.at);
            EXPECT_EQ(rows[i].roundTrip, step.at - request.at);
        }
    }
}

// Two faulty sends come ahead of a good reply. Had either been noted as a request, the reply would
// be paired with it, since a reply falls back on the oldest one owed.
TEST(RowMaker, OnlyAWholeFrameSentIsOwedAReply)
{
    const protocol::KeyText key = Key(u"");
    const std::vector<std::uint8_t> login = Frame(protocol::MSG_LOGIN, 1, 24, key);
    std::vector<std::uint8_t> lying = login;
    // Byte 4 belongs to the body length, so the header now claims 30 body bytes where 24 follow.
    lying[4] = 30;
    const std::vector<std::uint8_t> reply = Frame(0x81, 1, 2, key);
    inspector::RowMaker maker;
    std::vector<TrafficRow> rows;
    maker.Connected();
    maker.Sent(kStart, lying, &key, rows); // 自定义 sends what is typed
    maker.Sent(kStart + 1ms, {login.data(), 30}, &key, rows); // a send cut short
    maker.Received(kStart + 2ms, reply, &key, rows);
    // Both sends still get their rows; they just leave nothing to answer.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(rows[2].requestAt);
    EXPECT_FALSE(rows[2].roundTrip);
}

TEST(RowMaker, ChecksAreVerifiedWithTheKeyGivenAndAWrongOneCarriesTheValueItShouldHave)
{
    const protocol::KeyText right = Key(u"secret");
    const protocol::KeyText other = Key(u"other");
    // Built with `other`, so the same bytes come out right, wrong or unverified purely by the key
    // handed to Received.
    const std::vector<std::uint8_t> frame = Frame(protocol::MSG_HEARTBEAT, 0, 8, other);
    struct Case
    {
        const char *name;
        const protocol::KeyText *key;
        RowCheck check;
    };
    // A null key is a case of its own, kept apart from a wrong check: the frame is still
    // recognised, but no verdict is given.
    const Case cases[] = {
        {"built with another key", &right, RowCheck::Wrong},
        {"built with this key", &other, RowCheck::Right},
        {"no key to verify with", nullptr, RowCheck::NotVerified},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        inspector::RowMaker maker;
        std::vector<TrafficRow> rows;
        maker.Connected();
        maker.Received(kStart, frame, c.key, rows);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].check, c.check);
        if (c.check == RowCheck::Wrong) {
            // The frame is 28 bytes, so the check covers the first 24. The row has to carry the
            // value for the key given, in the same form the window displays.
            EXPECT_EQ(rows[0].expectedCheck,
                protocol::CheckValueForDisplay(protocol::FrameCheck(frame.data(), 24, right)));
        }
    }
}

// Two things must not cross from one connection to the next: a request still waiting for its
// reply, and the bytes of an unfinished frame.
TEST(RowMaker, ANewConnectionForgetsTheLastSendAndTheEndGivesHeldBytesARow)
{
    const protocol::KeyText key = Key(u"");
    const std::vector<std::uint8_t> frame = Frame(protocol::MSG_HEARTBEAT, 0, 8, key);
    inspector::RowMaker maker;
    std::vector<TrafficRow> rows;
    maker.Connected();
    maker.Sent(kStart, frame, &key, rows);
    maker.Received(kStart + 1ms, {frame.data(), 10}, &key, rows); // the rest never comes
    // The 10 bytes out of 28 are held back in case the rest follows, so the heartbeat's row is
    // still the only one.
    EXPECT_EQ(rows.size(), 1u);
    // The end of the connection settles it: the held bytes can no longer become a frame and are
    // given out as other bytes.
    maker.Disconnected(kStart + 2ms, rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[1].frame);
    EXPECT_EQ(rows[1].bytes, std::vector<std::uint8_t>(frame.begin(), frame.begin() + 10));

    // The heartbeat of the first connection was never answered. If it were still owed, the frame
    // received here would be given a round trip of 3ms.
    maker.Connected();
    maker.Received(kStart + 3ms, frame, &key, rows);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[2].frame);
    EXPECT_FALSE(rows[2].roundTrip);
}

TEST(RowMaker, AFrameSentShortOrWithALengthNotItsOwnIsOtherBytes)
{
    const protocol::KeyText key = Key(u"");
    std::vector<std::uint8_t> lying = Frame(protocol::MSG_LOGIN, 0x01020304, 24, key);
    lying[4] = 30; // bodyLength 30 with 24 body bytes, as 自定义 sends what is typed
    const std::vector<std::uint8_t> whole = Frame(protocol::MSG_LOGIN, 0x01020304, 24, key);
    // Sent bytes are judged one send at a time. Where a received piece would be held for its
    // remainder, a send of 30 bytes out of 44 gets its row at once, with its bytes unchanged.
    for (const auto &bytes :
        {lying, std::vector<std::uint8_t>(whole.begin(), whole.begin() + 30)}) {
        inspector::RowMaker maker;
        std::vector<TrafficRow> rows;
        maker.Connected();
        maker.Sent(kStart, bytes, &key, rows);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_FALSE(rows[0].frame);
        EXPECT_EQ(rows[0].bytes, bytes);
    }
}

// The bound is 100 bytes of payload. The first connection holds 30 + 40 = 70 and fits; the second
// forces both ways of making room, dropping an older connection and leaving off new bytes.
TEST(SessionCapture, KeepsEachConnectionWithItsEndsAndStaysWithinItsBound)
{
    inspector::SessionCapture capture(100);
    // The client's end comes first, then the server's, each as address and port.
    const net::ConnectionEnds ends {{0x7F000001, 40000}, {0x7F000001, 9100}};
    capture.Connected(kStart, ends);
    capture.Sent(kStart + 1ms, std::vector<std::uint8_t>(30, 1));
    capture.Received(kStart + 2ms, std::vector<std::uint8_t>(40, 2));
    capture.Disconnected(kStart + 3ms);
    ASSERT_EQ(capture.Conversations().size(), 1u);
    // The local variable is also named `capture`, but a name in front of `::` is not looked up
    // among variables, so this still means the namespace. The reference is used only before the
    // second connection, which removes this conversation.
    const capture::TcpConversation &first = capture.Conversations().front();
    EXPECT_EQ(first.clientPort, 40000);
    EXPECT_EQ(first.serverPort, 9100);
    EXPECT_EQ(first.serverAddress, 0x7F000001u);
    EXPECT_EQ(first.startUs, inspector::MicrosecondsSinceEpoch(kStart));
    ASSERT_EQ(first.segments.size(), 2u);
    EXPECT_EQ(first.segments[1].direction, capture::Direction::ServerToClient);
    EXPECT_TRUE(first.closed);
    EXPECT_EQ(first.closedBy, capture::Direction::ServerToClient);

    // A second connection past the bound pushes the first out; its own excess is left off the
    // end, not the middle.
    capture.Connected(kStart + 10ms, ends);
    // 70 + 60 would be 130, so the first conversation goes and 60 bytes remain.
    capture.Sent(kStart + 11ms, std::vector<std::uint8_t>(60, 3));
    // 60 + 50 would be 110, and there is no older conversation left to drop, so these 50 are left
    // out.
    capture.Received(kStart + 12ms, std::vector<std::uint8_t>(50, 4));
    // These 10 would fit within the bound, but after the missing 50 they would leave a gap in the
    // stream, so they are left out as well.
    capture.Sent(kStart + 13ms, std::vector<std::uint8_t>(10, 5));
    ASSERT_EQ(capture.Conversations().size(), 1u);
    const capture::TcpConversation &second = capture.Conversations().front();
    ASSERT_EQ(second.segments.size(), 1u);
    EXPECT_EQ(second.segments[0].bytes.size(), 60u);
    EXPECT_FALSE(second.closed);
    // 50 + 10 from the second connection. The 70 bytes of the conversation that was dropped are
    // not counted here.
    EXPECT_EQ(capture.BytesLeftOut(), 60u);

    const std::vector<std::uint8_t> file = capture.Pcapng();
    // Guards the range of four bytes read next. A pcapng file opens with a section header block,
    // whose type is this sequence in either byte order; the rest of the file is not examined here.
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 4),
        (std::vector<std::uint8_t> {0x0A, 0x0D, 0x0D, 0x0A}));
}

} // namespace
