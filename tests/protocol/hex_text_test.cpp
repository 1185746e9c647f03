/*
 * Checks both directions of the hex text: bytes to displayed lines through HexDump and
 * AppendHexDump, and typed text to bytes through ParseHexPairs. The reader is lenient: it skips
 * white space, takes any other character that is not a hex digit as a 0 and stops at a U+0000, so
 * only too many digits are refused. Parse wraps it for texts that must fit, and Counting supplies
 * bytes whose values show their positions.
 */
#include "protocol/hex_text.h"

#include <algorithm>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "test_util.h"
#include "tests/support/ansi_encoding.h"

namespace {

using testsupport::AnsiEncoding;
using testutil::Bytes;

// A text that is too long fails the calling test but does not stop it; the bytes are then compared
// as well.
Bytes Parse(std::u16string_view text)
{
    const protocol::ParsedHex parsed = protocol::ParseHexPairs(text);
    EXPECT_FALSE(parsed.tooLong);
    return parsed.bytes;
}

// Values wrap after 255, so 256 bytes hold each value once.
Bytes Counting(std::size_t n)
{
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}

// Each item carries its own trailing space, even before a line break. The break belongs to the
// sixteenth item and not to the seventeenth, so exactly 16 bytes already end in "\r\n" and 17
// begin a second line.
TEST(AppendHexDump, WritesItemsWithALineBreakAfterEverySixteenth)
{
    const std::u16string line0 = u"00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \r\n";
    const std::u16string line1 = u"10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F \r\n";
    EXPECT_EQ(protocol::HexDump({}), u"");
    EXPECT_EQ(protocol::HexDump({0xAB}), u"AB ");
    EXPECT_EQ(protocol::HexDump(Counting(16)), line0);
    EXPECT_EQ(protocol::HexDump(Counting(17)), line0 + u"10 ");
    EXPECT_EQ(protocol::HexDump(Counting(32)), line0 + line1);
}

TEST(AppendHexDump, AppendsToTextAlreadyThere)
{
    std::u16string text = u"AA \r\n";
    const Bytes bytes {0x01, 0xFE};
    protocol::AppendHexDump(text, bytes.data(), bytes.size());
    EXPECT_EQ(text, u"AA \r\n01 FE ");
}

TEST(HexText, EveryByteValueRoundTripsThroughDisplayAndReading)
{
    // Sixteen full lines, so the reader also has to pass over every space and line break the
    // display adds.
    const Bytes all = Counting(256);
    EXPECT_EQ(Parse(protocol::HexDump(all)), all);
}

TEST(HexDigitValue, GivesDigitValuesInBothCasesAndMinusOneForEverythingElse)
{
    // Each digit's value is its place in its string; every other byte value, -1.
    const std::string_view lower = "0123456789abcdef";
    const std::string_view upper = "0123456789ABCDEF";
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        const char ch = static_cast<char>(c);
        // npos is the largest size_t, so the minimum picks whichever string holds the character:
        // 'b' is at 11 in one and absent from the other, giving 11. A zero byte is in neither, as
        // a string_view made from a literal leaves out the terminator.
        const std::size_t place = std::min(lower.find(ch), upper.find(ch));
        const int expected = place == std::string_view::npos ? -1 : static_cast<int>(place);
        EXPECT_EQ(protocol::HexDigitValue(ch), expected);
    }
}

TEST(ParseHexPairs, ReadsTypedText)
{
    // Digits pair up across white space, so "9 F" is one byte. In "F9G1" the G counts as 0 and
    // gives 01, and a lone last digit is the high half of its byte, so "ABC" ends in C0. The row
    // with a U+0000 passes its length of 8, since the constructor would otherwise stop at the zero
    // and the AB after it would not be tested.
    const struct
    {
        std::u16string text;
        Bytes bytes;
    } cases[] = {
        {u"f99f", {0xF9, 0x9F}},
        {u"F9 9F", {0xF9, 0x9F}},
        {u"F9\r\n9F", {0xF9, 0x9F}},
        {u" F\t9\n9 F\r", {0xF9, 0x9F}},
        {u"F9G1", {0xF9, 0x01}},
        {u"ABC", {0xAB, 0xC0}},
        {u"A", {0xA0}},
        {u"", {}},
        {u" \r\n\t", {}},
        {u"zz-1", {0x00, 0x01}},
        {std::u16string(u"F9 9F\0AB", 8), {0xF9, 0x9F}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testutil::HexString(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(Parse(c.text), c.bytes);
    }
}

TEST(ParseHexPairs, CountsAWideCharacterAsItsAnsiBytes)
{
    // None of the bytes of "中" is a hex digit: each counts as a 0 digit, however many there are.
    const struct
    {
        AnsiEncoding encoding;
        Bytes bytes;
    } cases[] = {
        {AnsiEncoding::Utf8, {0xF9, 0x00, 0x00}}, // three bytes: 00 and a lone digit 0
        {AnsiEncoding::Gbk, {0xF9, 0x00}}, // two bytes
        {AnsiEncoding::Latin1, {0xF9, 0x00}}, // one '?' and the end of the text
    };
    // Only rows whose encoding this system offers are run, hence the count: with none run the test
    // is reported as skipped instead of passing unchecked.
    const int ran = testsupport::ForEachRowInItsEncoding(cases, [&](const auto &c) {
        SCOPED_TRACE(testsupport::EncodingName(c.encoding));
        EXPECT_EQ(Parse(u"F9中"), c.bytes);
    });
    if (ran == 0)
        GTEST_SKIP() << "no rows for this system's encodings";
}

TEST(ParseHexPairs, RefusesTextLongerThanTheBufferWithoutCountingWhiteSpace)
{
    // 499 pairs and a lone digit fill 500 bytes.
    const std::u16string longest(999, u'A');
    EXPECT_EQ(protocol::ParseHexPairs(longest).bytes.size(), 500u);

    // 3996 characters but still 999 digits, so the limit is shown to apply to digits and not to
    // the length of the text.
    std::u16string spaced;
    for (std::size_t i = 0; i < 999; ++i)
        spaced += u"A \r\n";
    EXPECT_FALSE(protocol::ParseHexPairs(spaced).tooLong);

    // One digit past the limit gives no bytes at all, not the first 500.
    const protocol::ParsedHex tooLong = protocol::ParseHexPairs(std::u16string(1000, u'A'));
    EXPECT_TRUE(tooLong.tooLong);
    EXPECT_TRUE(tooLong.bytes.empty());
}

} // namespace
