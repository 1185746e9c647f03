#include "platform/runtime/ansi_text.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "utf8_thread_locale.h"

namespace {

TEST(ToAnsi, EncodesInTheThreadsMultibyteEncoding)
{
    testutil::Utf8ThreadLocale utf8;
    const struct
    {
        std::u16string text;
        std::string ansi;
    } cases[] = {
        {u"", ""},
        {u"abc 123", "abc 123"},
        {u"预共享", "\xE9\xA2\x84\xE5\x85\xB1\xE4\xBA\xAB"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"}, // a surrogate pair is one character
        {u"a\xD800"
         "b",
            "a?b"}, // a lone surrogate is not
        {std::u16string(1, u'\0') + u"x", std::string(1, '\0') + "x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ansi);
        EXPECT_EQ(platform::ToAnsi(c.text), c.ansi);
    }
}

TEST(ToAnsi, ReplacesWhatTheEncodingCannotHoldWithAQuestionMark)
{
    testutil::AsciiThreadLocale ascii;
    EXPECT_EQ(platform::ToAnsi(u"key密"), "key?");
}

TEST(ToAnsiExactly, GivesNothingWhenACharacterHasNoFormInTheEncoding)
{
    const struct
    {
        const char *locale;
        std::u16string text;
        std::optional<std::string> ansi;
    } cases[] = {
        {"C", u"", ""},
        {"C", u"key 123", "key 123"},
        {"C", u"key密", std::nullopt},
        {"C", u"密钥", std::nullopt},
        {"C", u"?", "?"}, // a question mark of the operator's own is kept
        {"C.UTF-8", u"密钥", "\xE5\xAF\x86\xE9\x92\xA5"},
        {"C.UTF-8", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"C.UTF-8", u"a\xD800", std::nullopt}, // a lone surrogate
        {"C.UTF-8", u"\xDC00", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.ansi.value_or("(nothing)"));
        testutil::ThreadCtypeLocale locale(c.locale);
        EXPECT_EQ(platform::ToAnsiExactly(c.text), c.ansi);
        // The lenient conversion agrees wherever the exact one gives bytes.
        if (c.ansi) {
            EXPECT_EQ(platform::ToAnsi(c.text), *c.ansi);
        }
    }
}

} // namespace
