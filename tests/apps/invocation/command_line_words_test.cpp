// Words on a tool's command line: which stray word may be named in a refusal (an option's name,
// never what could be part of a key), and what is an IMEI.
#include <gtest/gtest.h>

#include "apps/invocation/imei_text.h"
#include "apps/invocation/tool_command_line.h"

namespace {

TEST(OptionNameOf, NamesOnlyWhatIsAnOptionsNameAndNothingAfterAnEqualsSign)
{
    const struct
    {
        const char *word;
        std::optional<std::string> name;
    } cases[] = {
        {"--heatbeat", "--heatbeat"},
        {"--kye=secret", "--kye"},
        {"--reply_timeout=5", "--reply_timeout"},
        {"-x", "-x"},
        {"--re connect", "--re"},
        {"secret", std::nullopt},
        {"-42", std::nullopt}, // a number, or a key's second half
        {"--9lives", std::nullopt},
        {"-", std::nullopt},
        {"--", std::nullopt},
        {"---x", std::nullopt},
        {"", std::nullopt},
        {"密钥", std::nullopt},
        {"--密钥", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(invocation::OptionNameOf(c.word), c.name);
    }
}

TEST(ReadImei, TakesDigitsFromOneToTheLargestA64BitLoginCarries)
{
    const struct
    {
        const char *text;
        std::optional<std::int64_t> imei;
    } cases[] = {
        {"860000000000001", 860000000000001},
        {"1", 1},
        {"007", 7},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"0", std::nullopt},
        {"-5", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"86000000000000x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(invocation::ReadImei(c.text), c.imei);
    }
}

} // namespace
