// Frames taken apart: the fields of the three terminal messages as the tool builds them, the check
// against the right and a wrong key, other types left as header and body, and what is refused.
#include "protocol/frame_decode.h"

#include <gtest/gtest.h>

#include "protocol/terminal_messages.h"
#include "test_util.h"

namespace {

using protocol::DecodedFrame;
using protocol::DecodeFrame;
using testutil::Bytes;
using testutil::HexBytes;

protocol::KeyText Key(std::u16string_view key)
{
    return protocol::DeriveKeyText(key).keyText;
}

Bytes Build(
    std::uint16_t type, std::uint32_t param, const Bytes &body, const protocol::KeyText &key)
{
    return protocol::BuildFrame(type, param, body.data(), body.size(), key);
}

std::int64_t FixedClock()
{
    return 0x1234567890;
}

DecodedFrame Decode(const Bytes &frame, const protocol::KeyText *key)
{
    const std::optional<DecodedFrame> decoded = DecodeFrame(frame.data(), frame.size(), key);
    EXPECT_TRUE(decoded.has_value());
    return decoded.value_or(DecodedFrame {});
}

TEST(FrameDecode, ReadsTheLoginsImei)
{
    const protocol::KeyText key = Key(u"k");
    const struct
    {
        const char16_t *text;
        std::int64_t imei;
    } cases[]
        = {{u"868120123456789", 868120123456789}, {u"-5", -5}, {u"9223372036854775807", INT64_MAX}};
    for (const auto &c : cases) {
        const protocol::TerminalMessage m = protocol::MakeLogin(c.text);
        const DecodedFrame d = Decode(Build(m.msgType, m.param, m.body, key), &key);
        ASSERT_TRUE(d.login);
        EXPECT_EQ(d.login->imei, c.imei);
        EXPECT_EQ(d.header.param, protocol::kLoginParam);
        EXPECT_EQ(d.header.bodyLength, 24u);
        EXPECT_FALSE(d.heartbeat || d.position);
    }
}

TEST(FrameDecode, ReadsTheHeartbeatsStatus)
{
    const protocol::TerminalMessage m = protocol::MakeHeartbeat();
    const DecodedFrame d = Decode(Build(m.msgType, m.param, m.body, {}), nullptr);
    ASSERT_TRUE(d.heartbeat);
    EXPECT_EQ(d.heartbeat->status, 0x0440);
}

TEST(FrameDecode, ReadsThePositionInDegrees)
{
    const struct
    {
        const char16_t *text;
        std::int32_t lonE6, latE6;
    } cases[] = {{u"116.397128,39.916527", 116397128, 39916527},
        {u"-0.5,-89.999999", -500000, -89999999}, {u"1e10,1", INT32_MIN, 1000000}};
    for (const auto &c : cases) {
        const protocol::TerminalMessage m = protocol::MakePosition(c.text, &FixedClock);
        const DecodedFrame d = Decode(Build(m.msgType, m.param, m.body, {}), nullptr);
        ASSERT_TRUE(d.position);
        EXPECT_EQ(d.position->time, 0x34567890u);
        EXPECT_EQ(d.position->longitudeE6, c.lonE6);
        EXPECT_EQ(d.position->latitudeE6, c.latE6);
        EXPECT_DOUBLE_EQ(d.position->longitude, c.lonE6 / 1e6);
        EXPECT_DOUBLE_EQ(d.position->latitude, c.latE6 / 1e6);
        EXPECT_EQ(d.position->fixed, 0x00C80112u);
        EXPECT_EQ(d.position->extra, 100);
    }
}

TEST(FrameDecode, ReadsMessageFieldsOnlyFromBodiesLongEnough)
{
    const struct
    {
        std::uint16_t type;
        std::size_t bodySize;
        bool fields;
    } cases[] = {{1, 7, false}, {1, 8, true}, {3, 1, false}, {3, 2, true}, {0x11, 17, false},
        {0x11, 18, true}, {0x81, 24, false}, {0, 0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type * 1000 + c.bodySize);
        const Bytes body(c.bodySize, 0x21);
        const DecodedFrame d = Decode(Build(c.type, 7, body, {}), nullptr);
        EXPECT_EQ(
            d.login.has_value() || d.heartbeat.has_value() || d.position.has_value(), c.fields);
        EXPECT_EQ(d.body, body);
        EXPECT_EQ(d.header.msgType, c.type);
        EXPECT_EQ(d.header.param, 7u);
    }
}

TEST(FrameDecode, KeepsEveryHeaderFieldOfAnyType)
{
    const Bytes frame
        = HexBytes("F9 9F 34 12 02 00 00 00 78 56 34 12 EF BE AD DE AA BB 01 02 03 04");
    const DecodedFrame d = Decode(frame, nullptr);
    EXPECT_EQ(d.header.magic, protocol::FRAME_MAGIC);
    EXPECT_EQ(d.header.msgType, 0x1234);
    EXPECT_EQ(d.header.bodyLength, 2u);
    EXPECT_EQ(d.header.reserved, 0x12345678u);
    EXPECT_EQ(d.header.param, 0xDEADBEEFu);
    EXPECT_EQ(d.body, HexBytes("AA BB"));
    EXPECT_EQ(protocol::CheckValueForDisplay(d.check), 0x01020304u);
    EXPECT_FALSE(d.checkVerified);
}

TEST(FrameDecode, VerifiesTheCheckAgainstTheKeyText)
{
    const protocol::KeyText right = Key(u"secret");
    const protocol::KeyText other = Key(u"other");
    const protocol::KeyText empty = Key(u"");
    const protocol::TerminalMessage m = protocol::MakeHeartbeat();
    const Bytes frame = Build(m.msgType, m.param, m.body, right);
    const Bytes emptyKeyFrame = Build(m.msgType, m.param, m.body, empty);
    const struct
    {
        const char *name;
        const Bytes &frame;
        const protocol::KeyText &key;
        bool ok;
        const Bytes &expectedFrom;
    } cases[] = {{"right key", frame, right, true, frame},
        {"other key", frame, other, false, Build(m.msgType, m.param, m.body, other)},
        {"empty key", emptyKeyFrame, empty, true, emptyKeyFrame},
        {"empty key against a keyed frame", frame, empty, false, emptyKeyFrame}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedFrame d = Decode(c.frame, &c.key);
        EXPECT_TRUE(d.checkVerified);
        EXPECT_EQ(d.checkOk, c.ok);
        EXPECT_EQ(Bytes(d.check.begin(), d.check.end()), Bytes(c.frame.end() - 4, c.frame.end()));
        EXPECT_EQ(Bytes(d.expectedCheck.begin(), d.expectedCheck.end()),
            Bytes(c.expectedFrom.end() - 4, c.expectedFrom.end()));
    }
}

TEST(FrameDecode, RefusesWhatIsNotOneWholeFrame)
{
    const Bytes frame = Build(3, 0, Bytes(8, 0), {});
    const struct
    {
        const char *name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"nineteen bytes", HexBytes("F9 9F 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00")},
        {"wrong magic", HexBytes("F9 9E 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00")},
        {"one byte short", Bytes(frame.begin(), frame.end() - 1)},
        {"one byte over", testutil::Concat(frame, {0})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(DecodeFrame(c.bytes.data(), c.bytes.size(), nullptr).has_value());
    }
}

TEST(FrameDecode, NamesTheThreeMessagesAndShowsOtherTypesInHex)
{
    const struct
    {
        std::uint16_t type;
        const char *name;
    } cases[] = {{1, "登录"}, {3, "心跳"}, {0x11, "定位"}, {0, "0x00"}, {2, "0x02"}, {0x81, "0x81"},
        {0x100, "0x100"}, {0x1234, "0x1234"}, {0xFFFF, "0xFFFF"}};
    for (const auto &c : cases)
        EXPECT_EQ(protocol::MessageTypeName(c.type), c.name);
}

} // namespace
