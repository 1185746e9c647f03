#include "protocol/frame.h"

#include <string>

#include <gtest/gtest.h>

#include "protocol/key_text.h"
#include "protocol/terminal_messages.h"
#include "test_util.h"
#include "tests/support/reference_md5.h"

namespace {

using testutil::Bytes;
using testutil::Concat;
using testutil::HexBytes;

// Keys here are plain ASCII, which no encoding refuses.
protocol::KeyText Key(std::u16string_view key)
{
    return protocol::DeriveKeyText(key).keyText;
}

std::int64_t FixedClock()
{
    return 0x123456789;
}

// The check computed independently: the reference MD5 over the frame without its check and the key.
Bytes ExpectedCheck(const Bytes &frame, const Bytes &keyText)
{
    const Bytes digest = testsupport::ReferenceMd5(
        testutil::Concat(Bytes(frame.begin(), frame.end() - 4), keyText));
    return Bytes(digest.begin(), digest.begin() + 4);
}

TEST(BuildFrame, WritesTheHeaderOfEachMessage)
{
    const protocol::KeyText key = Key(u"");
    const struct
    {
        const char *name;
        protocol::TerminalMessage message;
        std::size_t size;
        const char *header;
    } cases[] = {
        {"heartbeat", protocol::MakeHeartbeat(), 28,
            "F9 9F 03 00 08 00 00 00 00 00 00 00 00 00 00 00"},
        {"login", protocol::MakeLogin(u"860000000000001"), 44,
            "F9 9F 01 00 18 00 00 00 00 00 00 00 04 03 02 01"},
        {"position", protocol::MakePosition(u"116.4,39.9", &FixedClock), 44,
            "F9 9F 11 00 18 00 00 00 00 00 00 00 00 00 00 00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes frame = protocol::BuildFrame(c.message, key);
        ASSERT_EQ(frame.size(), c.size);
        EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 16), HexBytes(c.header));
        EXPECT_EQ(Bytes(frame.begin() + 16, frame.end() - 4), c.message.body);
    }
}

// The key text each row's check must cover is stated independently of the code that derives it.
TEST(BuildFrame, EndsInTheMd5OfHeaderBodyAndKeyText)
{
    const std::string md5OfSecret = "5EBE2294ECD0E0F08EAB7690D2A6EE69";
    const struct
    {
        const char *name;
        std::u16string key;
        Bytes keyText;
    } cases[] = {
        {"a key", u"secret", Bytes(md5OfSecret.begin(), md5OfSecret.end())},
        // 32 zero bytes, not 32 '0' characters.
        {"the empty key", u"", Bytes(32, 0x00)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const protocol::TerminalMessage &message :
            {protocol::MakeHeartbeat(), protocol::MakeLogin(u"860000000000001"),
                protocol::MakePosition(u"116.4,39.9", &FixedClock)}) {
            const Bytes frame = protocol::BuildFrame(message, Key(c.key));
            EXPECT_EQ(Bytes(frame.end() - 4, frame.end()), ExpectedCheck(frame, c.keyText));
        }
    }
}

TEST(BuildFrame, ChangingOnlyTheKeyChangesOnlyTheLastFourBytes)
{
    const protocol::TerminalMessage login = protocol::MakeLogin(u"860000000000001");
    const Bytes a = protocol::BuildFrame(login, Key(u"one"));
    const Bytes b = protocol::BuildFrame(login, Key(u"two"));
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(Bytes(a.begin(), a.end() - 4), Bytes(b.begin(), b.end() - 4));
    EXPECT_NE(Bytes(a.end() - 4, a.end()), Bytes(b.end() - 4, b.end()));
}

// Appended after other frames, as a connection's write buffer holds them: the check covers the new
// frame alone.
TEST(AppendFrame, AddsTheSameBytesAsBuildFrameAfterWhatIsThere)
{
    const std::uint8_t body[] = {0xDE, 0xAD, 0xBE, 0xEF};
    const Bytes one = protocol::BuildFrame(0x81, 7, body, sizeof body, Key(u"k"));
    const Bytes two = protocol::BuildFrame(0x83, 0, nullptr, 0, Key(u"k"));
    Bytes out = HexBytes("01 02 03");
    protocol::AppendFrame(out, 0x81, 7, body, sizeof body, Key(u"k"));
    protocol::AppendFrame(out, 0x83, 0, nullptr, 0, Key(u"k"));
    EXPECT_EQ(out, Concat(HexBytes("01 02 03"), Concat(one, two)));
}

TEST(FrameCheck, CoversTheGivenPrefixAndTheKeyText)
{
    const Bytes bytes = HexBytes("F9 9F 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11");
    const protocol::KeyText key = Key(u"k");
    const protocol::FrameCheckValue check = protocol::FrameCheck(bytes.data(), 16, key);
    EXPECT_EQ(
        Bytes(check.begin(), check.end()), ExpectedCheck(bytes, Bytes(key.begin(), key.end())));
}

TEST(CheckValueForDisplay, ReadsTheFourBytesInWireOrder)
{
    EXPECT_EQ(protocol::CheckValueForDisplay({0xAA, 0xBB, 0xCC, 0xDD}), 0xAABBCCDDu);
}

} // namespace
