// The system's texts as UTF-8 whatever the locale's encoding: a GBK error message becomes its
// characters, and bytes that are no character become U+FFFD, so a JSON line can always hold them.
#include <gtest/gtest.h>

#include "apps/invocation/system_text.h"
#include "platform/runtime/utf8_text.h"
#include "tests/support/ansi_encoding.h"

namespace {

using testsupport::AnsiEncoding;

const std::string kReplacement = "\xEF\xBF\xBD"; // U+FFFD
const std::string kRefusedGbk = "\xBE\xDC\xBE\xF8\xC1\xAC\xBD\xD3"; // 拒绝连接 in GBK

TEST(LocaleTextToUtf8, TurnsTheLocalesTextIntoUtf8AndMarksWhatIsNoCharacter)
{
    const struct
    {
        AnsiEncoding encoding;
        std::string text;
        std::string utf8;
    } cases[] = {
        {AnsiEncoding::Ascii, "Connection refused", "Connection refused"},
        {AnsiEncoding::Ascii, kRefusedGbk,
            kReplacement + kReplacement + kReplacement + kReplacement + kReplacement + kReplacement
                + kReplacement + kReplacement},
        {AnsiEncoding::Utf8, "拒绝连接", "拒绝连接"},
        {AnsiEncoding::Utf8,
            "a\xBE\xDC"
            "b",
            "a" + kReplacement + kReplacement + "b"},
        {AnsiEncoding::Gbk, kRefusedGbk, "拒绝连接"},
        {AnsiEncoding::Gbk, "port 9", "port 9"},
        {AnsiEncoding::Latin1, "caf\xE9", "café"},
    };
    const int ran = testsupport::ForEachRowInItsEncoding(cases, [](const auto &c) {
        SCOPED_TRACE(std::string(testsupport::EncodingName(c.encoding)) + " " + c.utf8);
        EXPECT_EQ(invocation::LocaleTextToUtf8(c.text), c.utf8);
    });
    if (ran == 0)
        GTEST_SKIP() << "no rows for this system's encodings";
}

// An error category whose messages are GBK bytes, as the C library's are under a GBK locale.
class GbkMessages : public std::error_category
{
public:
    const char *name() const noexcept override { return "gbk"; }
    std::string message(int) const override { return kRefusedGbk; }
};

bool IsUtf8(const std::string &text)
{
    // Reading replaces every malformed byte, so only UTF-8 comes back unchanged.
    return platform::Utf16ToUtf8(platform::Utf8ToUtf16(text)) == text;
}

TEST(SystemErrorText, IsUtf8WhateverTheMessagesEncoding)
{
    const GbkMessages category;
    const std::error_code code(111, category);
    int ran = 0;
    for (const AnsiEncoding encoding :
        {AnsiEncoding::Ascii, AnsiEncoding::Utf8, AnsiEncoding::Gbk, AnsiEncoding::Latin1}) {
        const testsupport::AnsiEncodingScope scope(encoding);
        if (!scope.InForce())
            continue;
        ++ran;
        SCOPED_TRACE(testsupport::EncodingName(encoding));
        EXPECT_TRUE(IsUtf8(invocation::SystemErrorText(code)));
    }
    if (ran == 0)
        GTEST_SKIP() << "no encoding can be put in force here";
}

} // namespace
