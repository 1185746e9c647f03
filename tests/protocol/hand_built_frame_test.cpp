/*
 * Feeds typed hex text and a key source to CheckHandBuiltFrame and checks its three results: the
 * bytes to send, a notice when the typed check was corrected, and a refusal. The flag bytes are
 * judged before the minimum length, and the key source is called only after both, which
 * CountingKey shows by its count. Good frames come from LoginFrame, while IndependentCheck works
 * out the four check bytes with the reference MD5, so that the expected value does not rest on the
 * MD5 that builds frames.
 */
#include "protocol/hand_built_frame.h"

#include <string>

#include <gtest/gtest.h>

#include "protocol/frame.h"
#include "protocol/hex_text.h"
#include "protocol/terminal_messages.h"
#include "test_util.h"
#include "tests/support/reference_md5.h"

namespace {

using testutil::Bytes;
using testutil::HexBytes;

// A key source that counts its calls, as the window's key text is recomputed only once a frame has
// passed its checks.
struct CountingKey
{
    std::u16string key;
    int calls = 0;
    // The returned function holds a pointer to this object, so the CountingKey must outlive it; a
    // copy of the struct would keep its own count, which this source never raises.
    protocol::KeyTextSource Source()
    {
        return [this] {
            ++calls;
            return protocol::DeriveKeyText(key);
        };
    }
};

// Each byte becomes one UTF-16 unit, which is right only for ASCII such as hex digits.
std::u16string Widen(std::string_view ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// Leaves out the frame's last four bytes, so a wrong check typed there does not affect the result.
// The frame must hold at least four bytes.
Bytes IndependentCheck(const Bytes &frame, std::u16string_view key)
{
    const protocol::KeyText keyText = protocol::DeriveKeyText(key).keyText;
    // The digest runs over the frame without its check, then all 32 bytes of key text. An empty
    // key still adds 32 zero bytes, so it is not the same as hashing the frame alone.
    const Bytes digest = testsupport::ReferenceMd5(testutil::Concat(
        Bytes(frame.begin(), frame.end() - 4), Bytes(keyText.begin(), keyText.end())));
    return Bytes(digest.begin(), digest.begin() + 4);
}

// Gives 44 bytes: a 16-byte header, the 24-byte login body and the 4-byte check. The key must be
// one that DeriveKeyText accepts, as its refusal is not looked at here.
Bytes LoginFrame(std::u16string_view key)
{
    const protocol::TerminalMessage m = protocol::MakeLogin(u"860000000000001");
    return protocol::BuildFrame(m, protocol::DeriveKeyText(key).keyText);
}

TEST(CheckHandBuiltFrame, AcceptsAFrameWithTheRightCheckAsTyped)
{
    CountingKey key {u"psk"};
    const Bytes login = LoginFrame(u"psk");
    std::u16string lower = protocol::HexDump(login);
    // HexDump writes upper case, so lowering A to F proves that typed lower-case digits are read
    // as the same bytes.
    for (auto &c : lower)
        c = (c >= u'A' && c <= u'F') ? char16_t(c - u'A' + u'a') : c;

    const protocol::HandBuiltFrame frame = protocol::CheckHandBuiltFrame(lower, key.Source());
    EXPECT_TRUE(frame.refusal.empty());
    EXPECT_TRUE(frame.notice.empty());
    EXPECT_EQ(frame.bytes, login);
    EXPECT_EQ(key.calls, 1);
}

TEST(CheckHandBuiltFrame, ADisplayedFramePastedBackReproducesItself)
{
    CountingKey key {u"psk"};
    const std::u16string shown
        = protocol::HexDump(LoginFrame(u"psk")); // three lines, "\r\n" and spaces included
    // Equality of the whole text also shows that the check was left alone: a corrected check would
    // change the last four items.
    EXPECT_EQ(protocol::HexDump(protocol::CheckHandBuiltFrame(shown, key.Source()).bytes), shown);
}

TEST(CheckHandBuiltFrame, CorrectsAWrongCheckWithANotice)
{
    CountingKey key {u"psk"};
    // Twenty bytes to be covered by the check, then AA BB CC DD in the place of the check.
    Bytes typed
        = HexBytes("F9 9F 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 AA BB CC DD");
    const Bytes computed = IndependentCheck(typed, u"psk");

    const protocol::HandBuiltFrame frame
        = protocol::CheckHandBuiltFrame(protocol::HexDump(typed), key.Source());
    EXPECT_TRUE(frame.refusal.empty());
    // The notice names the typed value first and the computed one second, both as upper-case hex
    // without spaces.
    EXPECT_EQ(frame.notice,
        u"错误校验出错，已自动将错误校验值AABBCCDD更改位"
            + Widen(testutil::HexString(computed.data(), computed.size())));
    // Only the last four bytes are replaced; the comparison below then holds the other twenty to
    // what was typed.
    std::copy(computed.begin(), computed.end(), typed.end() - 4);
    EXPECT_EQ(frame.bytes, typed);
}

TEST(CheckHandBuiltFrame, TheTwentyByteMinimumIsCheckedOverItsFirstSixteenBytes)
{
    CountingKey key {u""};
    // Sixteen header bytes and four check bytes with no body between them, the shortest frame that
    // is not refused.
    const Bytes typed = HexBytes("F9 9F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    const protocol::HandBuiltFrame frame
        = protocol::CheckHandBuiltFrame(protocol::HexDump(typed), key.Source());
    ASSERT_EQ(frame.bytes.size(), 20u);
    EXPECT_EQ(Bytes(frame.bytes.end() - 4, frame.bytes.end()), IndependentCheck(typed, u""));
}

TEST(CheckHandBuiltFrame, SendsAWrongBodyLengthAsTyped)
{
    CountingKey key {u"k"};
    // After the sixteen header bytes come only 40 04 and then the check, 22 bytes in all. The
    // header is not compared with the size of that body, so the frame goes out with just its check
    // renewed.
    Bytes typed = HexBytes("F9 9F 03 00 FF 00 00 00 00 00 00 00 00 00 00 00 40 04 00 00 00 00");
    const protocol::HandBuiltFrame frame
        = protocol::CheckHandBuiltFrame(protocol::HexDump(typed), key.Source());
    EXPECT_TRUE(frame.refusal.empty());
    EXPECT_EQ(
        Bytes(frame.bytes.begin(), frame.bytes.end() - 4), Bytes(typed.begin(), typed.end() - 4));
}

TEST(CheckHandBuiltFrame, RefusesBadFramesWithoutTouchingTheKey)
{
    // Empty text and a lone F9 get the flag refusal although they are also too short, which fixes
    // the order of those two checks. The row of 19 bytes is one under the minimum, and F99F with
    // 996 zeros makes 1000 digits, one over the limit.
    const struct
    {
        std::u16string text;
        std::u16string_view refusal;
    } cases[] = {
        {u"", protocol::kWrongFlagText},
        {u"F9", protocol::kWrongFlagText},
        {u"9F F9 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", protocol::kWrongFlagText},
        {u"F9 9E 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", protocol::kWrongFlagText},
        {u"F9 9F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", protocol::kTooShortText},
        {u"F99F" + std::u16string(996, u'0'), protocol::kTooLongText},
        // The text ends at a U+0000: what follows it is never read.
        {u"F99F" + std::u16string(1, u'\0') + std::u16string(36, u'0'), protocol::kTooShortText},
        {std::u16string(1, u'\0') + u"F99F" + std::u16string(36, u'0'), protocol::kWrongFlagText},
        {u"F99F" + std::u16string(1, u'\0') + std::u16string(996, u'0'), protocol::kTooShortText},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.size());
        // A fresh source for each row, so that the count below belongs to this row alone.
        CountingKey key {u"k"};
        const protocol::HandBuiltFrame frame = protocol::CheckHandBuiltFrame(c.text, key.Source());
        EXPECT_EQ(frame.refusal, c.refusal);
        EXPECT_TRUE(frame.bytes.empty());
        EXPECT_TRUE(frame.notice.empty());
        EXPECT_EQ(key.calls, 0);
    }
    // The rows above compare with the constants themselves and would pass whatever they said, so
    // the wording is pinned here.
    EXPECT_EQ(protocol::kTooShortText, u"包长度出错，包头+错误校验至少需要20字节");
    EXPECT_EQ(protocol::kWrongFlagText, u"协议标志位不正确");
}

TEST(CheckHandBuiltFrame, TheLongestFrameIsFiveHundredBytes)
{
    CountingKey key {u"k"};
    // 499 pairs and a lone last digit, which becomes the high half of a 500th byte. One digit more
    // is refused as too long.
    const std::u16string text = u"F99F" + std::u16string(995, u'0'); // 999 digits
    const protocol::HandBuiltFrame frame = protocol::CheckHandBuiltFrame(text, key.Source());
    EXPECT_TRUE(frame.refusal.empty());
    EXPECT_EQ(frame.bytes.size(), 500u);
}

TEST(CheckHandBuiltFrame, PassesOnAKeyRefusal)
{
    // One character over the 99 bytes a key may have.
    CountingKey key {std::u16string(100, u'k')};
    // The frame is built with an empty key, since the long one gives no usable key text. Its flag
    // and length are good, so the key source is reached and its refusal comes back as the frame's
    // own.
    const protocol::HandBuiltFrame frame
        = protocol::CheckHandBuiltFrame(protocol::HexDump(LoginFrame(u"")), key.Source());
    EXPECT_EQ(frame.refusal, protocol::kKeyTooLongText);
    EXPECT_TRUE(frame.bytes.empty());
}

} // namespace
