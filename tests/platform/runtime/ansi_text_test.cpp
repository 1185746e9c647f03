// The UTF-16 to ANSI conversion, table by encoding: a Linux thread switches to each one it has a
// locale for; a Windows process runs the rows of the code page it was started under.
#include "platform/runtime/ansi_text.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/ansi_encoding.h"

namespace {

using testsupport::AnsiEncoding;
using namespace std::string_literals;

TEST(ToAnsi, EncodesInTheAnsiEncodingWithAQuestionMarkForWhatItCannotHold)
{
    const struct
    {
        AnsiEncoding encoding;
        std::u16string text;
        std::string ansi;
    } cases[] = {
        {AnsiEncoding::Utf8, u"", ""},
        {AnsiEncoding::Utf8, u"abc 123", "abc 123"},
        {AnsiEncoding::Utf8, u"预共享", "\xE9\xA2\x84\xE5\x85\xB1\xE4\xBA\xAB"},
        {AnsiEncoding::Utf8, u"\U0001F600",
            "\xF0\x9F\x98\x80"}, // a surrogate pair is one character
        {AnsiEncoding::Utf8,
            u"a\xD800"
            "b",
            "a?b"}, // a lone surrogate is not
        {AnsiEncoding::Utf8, std::u16string(1, u'\0') + u"x", "\0x"s},
        {AnsiEncoding::Ascii, u"key密", "key?"},
        {AnsiEncoding::Ascii, u"\U0001F600", "?"},
        {AnsiEncoding::Gbk, u"abc 123", "abc 123"},
        {AnsiEncoding::Gbk, u"预共享", "\xD4\xA4\xB9\xB2\xCF\xED"},
        {AnsiEncoding::Gbk, u"é", "\xA8\xA6"},
        // Windows gives a '?' for each half of a pair the code page lacks.
        {AnsiEncoding::Gbk, u"\U0001F600", "??"},
        {AnsiEncoding::Gbk, u"key\u0E01", "key?"}, // Thai
        {AnsiEncoding::Latin1, u"abc 123", "abc 123"},
        {AnsiEncoding::Latin1, u"é", "\xE9"},
        {AnsiEncoding::Latin1, u"预共享", "???"},
        {AnsiEncoding::Latin1, u"ā", "a"}, // Windows' look-alike
        {AnsiEncoding::Latin1, std::u16string(1, u'\0') + u"x", "\0x"s},
    };
    const int ran = testsupport::ForEachRowInItsEncoding(cases, [&](const auto &c) {
        SCOPED_TRACE(std::string(testsupport::EncodingName(c.encoding)) + " " + c.ansi);
        EXPECT_EQ(platform::ToAnsi(c.text), c.ansi);
    });
    if (ran == 0)
        GTEST_SKIP() << "no rows for this system's encodings";
}

TEST(ToAnsiExactly, GivesNothingWhenACharacterHasNoFormInTheEncoding)
{
    const struct
    {
        AnsiEncoding encoding;
        std::u16string text;
        std::optional<std::string> ansi;
    } cases[] = {
        {AnsiEncoding::Ascii, u"", ""}, {AnsiEncoding::Ascii, u"key 123", "key 123"},
        {AnsiEncoding::Ascii, u"key密", std::nullopt}, {AnsiEncoding::Ascii, u"密钥", std::nullopt},
        {AnsiEncoding::Ascii, u"?", "?"}, // a question mark of the operator's own is kept
        {AnsiEncoding::Utf8, u"密钥", "\xE5\xAF\x86\xE9\x92\xA5"},
        {AnsiEncoding::Utf8, u"\U0001F600", "\xF0\x9F\x98\x80"},
        {AnsiEncoding::Utf8, u"a\xD800", std::nullopt}, // a lone surrogate
        {AnsiEncoding::Utf8, u"\xDC00", std::nullopt},
        {AnsiEncoding::Gbk, u"密钥", "\xC3\xDC\xD4\xBF"}, {AnsiEncoding::Gbk, u"?", "?"},
        {AnsiEncoding::Gbk, u"\U0001F600", std::nullopt},
        {AnsiEncoding::Gbk, u"a\xD800", std::nullopt},
        {AnsiEncoding::Latin1, u"key 123", "key 123"}, {AnsiEncoding::Latin1, u"é", "\xE9"},
        {AnsiEncoding::Latin1, u"密钥", std::nullopt},
        {AnsiEncoding::Latin1, u"ā", std::nullopt}, // no look-alike for a key
    };
    const int ran = testsupport::ForEachRowInItsEncoding(cases, [&](const auto &c) {
        SCOPED_TRACE(std::string(testsupport::EncodingName(c.encoding)) + " "
            + c.ansi.value_or("(nothing)"));
        EXPECT_EQ(platform::ToAnsiExactly(c.text), c.ansi);
        // The lenient conversion agrees wherever the exact one gives bytes.
        if (c.ansi) {
            EXPECT_EQ(platform::ToAnsi(c.text), *c.ansi);
        }
    });
    if (ran == 0)
        GTEST_SKIP() << "no rows for this system's encodings";
}

} // namespace
