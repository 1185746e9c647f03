#include "platform/runtime/ansi_text.h"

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
    // The plain C locale holds ASCII only.
    EXPECT_EQ(platform::ToAnsi(u"key密"), "key?");
}

} // namespace
