/*
 * Builds the login, heartbeat and position messages and checks type, parameter and body byte by
 * byte, with numbers stored little-endian. Text that yields a zero value comes back as a refusal
 * with an empty body, so tests assert that there is no refusal before they read a body. Time
 * enters only through the clock passed to MakePosition, which lets the tests fix it, count its
 * reads or move it by one second. BuildFrame is used once, to see where the time ends up in a
 * whole frame.
 */
#include "protocol/terminal_messages.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/frame.h"
#include "test_util.h"

namespace {

using testutil::Bytes;
using testutil::HexBytes;

// Wider than 32 bits on purpose: the leading 1 must not show up in the body, which stores only the
// low four bytes.
std::int64_t FixedClock()
{
    return 0x123456789;
} // low 32 bits: 89 67 45 23

// Each byte is widened to unsigned 32 bits before its shift, as a high byte shifted by 24 could
// overflow an int. The final cast lets negative coordinates compare directly. The body must reach
// offset + 3.
std::int32_t Le32(const Bytes &b, std::size_t offset)
{
    return static_cast<std::int32_t>(std::uint32_t(b[offset]) | std::uint32_t(b[offset + 1]) << 8
        | std::uint32_t(b[offset + 2]) << 16 | std::uint32_t(b[offset + 3]) << 24);
}

TEST(MakeLogin, StoresTheImeiAsALittleEndianSixtyFourBitNumber)
{
    // Leading spaces are skipped and reading stops at the first character that is no digit, so "
    // 42abc" is 42. A negative number is stored in two's complement, and one too large for 64 bits
    // becomes the largest signed value.
    const struct
    {
        std::u16string text;
        const char *first8;
    } cases[] = {
        {u"860000000000001", "01 C0 81 5A 2A 0E 03 00"},
        {u"-5", "FB FF FF FF FF FF FF FF"},
        {u"  42abc", "2A 00 00 00 00 00 00 00"},
        {u"99999999999999999999", "FF FF FF FF FF FF FF 7F"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first8);
        const protocol::TerminalMessage m = protocol::MakeLogin(c.text);
        ASSERT_TRUE(m.refusal.empty());
        EXPECT_EQ(m.msgType, protocol::MSG_LOGIN);
        EXPECT_EQ(m.param, 0x01020304u);
        // The number takes 8 bytes and 16 zero bytes follow, 24 in all.
        EXPECT_EQ(m.body, testutil::Concat(HexBytes(c.first8), Bytes(16, 0)));
    }
}

TEST(MakeHeartbeat, IsTheFixedEightByteBody)
{
    const protocol::TerminalMessage m = protocol::MakeHeartbeat();
    EXPECT_EQ(m.msgType, protocol::MSG_HEARTBEAT);
    EXPECT_EQ(m.param, 0u);
    EXPECT_EQ(m.body, HexBytes("40 04 00 00 00 00 00 00"));
}

TEST(MakePosition, ScalesAndTruncatesTheCoordinates)
{
    // Degrees are multiplied by a million and cut toward zero: 116.3971289 gives 116397128, and
    // -0.0000019 gives -1, not -2. A product that does not fit becomes INT32_MIN, as with
    // 2147.483648, one above INT32_MAX; -2147.483648 reaches the same value legitimately. The long
    // hexadecimal row is 2 to the power 4 * 270 - 25 = 1055, beyond the range of a double.
    const struct
    {
        std::u16string text;
        std::int32_t longitude;
        std::int32_t latitude;
    } cases[] = {
        {u"116.397128,39.916527", 116397128, 39916527},
        {u"116.3971289,39.916527", 116397128, 39916527},
        {u"116.4, 39.9", 116400000, 39900000},
        {u" -74.0,40.7", -74000000, 40700000},
        {u"-0.0000019,1", -1, 1000000},
        {u"2147.483647,-2147.483648", 2147483647, std::numeric_limits<std::int32_t>::min()},
        {u"2147.483648,1", std::numeric_limits<std::int32_t>::min(), 1000000}, // out of range
        {u"nan,1e400", std::numeric_limits<std::int32_t>::min(),
            std::numeric_limits<std::int32_t>::min()},
        {u"1,-inf", 1000000, std::numeric_limits<std::int32_t>::min()},
        {u"0x1" + std::u16string(270, u'0') + u"p-25,1", std::numeric_limits<std::int32_t>::min(),
            1000000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        const protocol::TerminalMessage m = protocol::MakePosition(c.text, &FixedClock);
        // Must stop the test on a refusal, because a refused message has an empty body and the
        // reads below would run past its end.
        ASSERT_TRUE(m.refusal.empty());
        EXPECT_EQ(Le32(m.body, 4), c.longitude);
        EXPECT_EQ(Le32(m.body, 8), c.latitude);
    }
}

TEST(MakePosition, LaysOutTimeCoordinatesAndFixedFields)
{
    const protocol::TerminalMessage m
        = protocol::MakePosition(u"116.397128,39.916527", &FixedClock);
    EXPECT_EQ(m.msgType, protocol::MSG_POSITION);
    EXPECT_EQ(m.param, 0u);
    // Four time bytes, then longitude before latitude: 48 14 F0 06 is 116397128 and EF 13 61 02 is
    // 39916527. The remaining twelve bytes do not depend on the text or the clock.
    EXPECT_EQ(m.body,
        HexBytes("89 67 45 23 48 14 F0 06 EF 13 61 02 12 01 C8 00 64 00 00 00 00 00 00 00"));
}

// Both messages refuse with their own text, build nothing and never read the clock.
TEST(TerminalMessages, RefuseTextsThatGiveAZeroValue)
{
    int clockReads = 0;
    // The lambda captures nothing and reaches the counter through this static pointer. The pointer
    // is set again on each run, as it outlives the local counter.
    static int *reads = nullptr;
    reads = &clockReads;
    const platform::Clock countingClock = [] {
        ++*reads;
        return std::int64_t {0};
    };
    const struct
    {
        const char *name;
        // One signature for both makers, so that a single loop can drive them; the login entry
        // drops the clock it is given.
        protocol::TerminalMessage (*make)(std::u16string_view, platform::Clock);
        std::u16string_view refusal;
        // "-0" is a number but zero, "+x1" has no digits to read, and "1e-400" is too small for a
        // double and becomes zero. The comma must follow the longitude directly, so "116.4 ,39.9"
        // is refused, although a space after the comma is accepted elsewhere.
        std::vector<std::u16string> texts;
    } cases[] = {
        {"login",
            [](std::u16string_view text, platform::Clock) { return protocol::MakeLogin(text); },
            u"请输入IMEI号", {u"", u"abc", u"0", u" ", u"-0", u"+x1"}},
        {"position", &protocol::MakePosition, u"请输入经纬度，以逗号分隔",
            {u"", u"0,39.9", u"116.4,0", u"116.4 ,39.9", u"116.4;39.9", u"116.4", u"abc,1",
                u"1e-400,1", u"116.4,"}},
    };
    for (const auto &c : cases) {
        for (const std::u16string &text : c.texts) {
            SCOPED_TRACE(c.name + (" '" + std::string(text.begin(), text.end()) + "'"));
            const protocol::TerminalMessage m = c.make(text, countingClock);
            EXPECT_EQ(m.refusal, c.refusal);
            EXPECT_TRUE(m.body.empty());
        }
    }
    EXPECT_EQ(clockReads, 0);
}

// The next second changes the four time bytes and the check of a position frame, nothing else.
TEST(MakePosition, AnotherSecondChangesOnlyTheTimeAndTheCheck)
{
    // Static, so that the lambda can read it without a capture; frameAt sets it before the message
    // is built.
    static std::int64_t now = 0;
    const platform::Clock clock = [] { return now; };
    const auto frameAt = [&](std::int64_t second) {
        now = second;
        // The empty braces stand for a key text of 32 zero bytes, equal in both frames, so the key
        // cannot cause a difference.
        return protocol::BuildFrame(protocol::MakePosition(u"116.4,39.9", clock), {});
    };
    const Bytes first = frameAt(0x65000000);
    const Bytes next = frameAt(0x65000001);
    ASSERT_EQ(first.size(), next.size());
    std::vector<std::size_t> differing;
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (first[i] != next[i])
            differing.push_back(i);
    }
    ASSERT_FALSE(differing.empty());
    EXPECT_EQ(differing.front(), 16u); // the first body byte: the time's lowest
    // Bytes 16 to 19 are the time, 20 to 39 the rest of the body, and the check starts at 40,
    // after 16 header and 24 body bytes.
    for (const std::size_t offset : differing)
        EXPECT_TRUE(offset < 20 || offset >= 40) << "offset " << offset;
}

// The marker has the same bits as INT32_MIN. For -2147.4836489 the product -2147483648.9 is cut to
// INT32_MIN and is in range, while -2147.483649 gives one less and is not; both end in the same
// value.
TEST(ScaleCoordinate, GivesTheOutOfRangeMarkerForNanAndOverflow)
{
    EXPECT_EQ(protocol::ScaleCoordinate(std::nan("")), 0x80000000u);
    EXPECT_EQ(protocol::ScaleCoordinate(1e300), 0x80000000u);
    EXPECT_EQ(protocol::ScaleCoordinate(-1e300), 0x80000000u);
    EXPECT_EQ(
        protocol::ScaleCoordinate(-2147.4836489), 0x80000000u); // truncates to INT32_MIN itself
    EXPECT_EQ(protocol::ScaleCoordinate(-2147.483649), 0x80000000u);
}

} // namespace
