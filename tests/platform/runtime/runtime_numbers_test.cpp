#include "platform/runtime/runtime_numbers.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();

std::string Narrow(std::u16string_view text)
{
    return std::string(text.begin(), text.end());
}

TEST(Wtoi64, ReadsLikeTheRuntime)
{
    const struct
    {
        std::u16string text;
        std::int64_t value;
    } cases[] = {
        {u"", 0},
        {u"abc", 0},
        {u"860000000000001", 860000000000001},
        {u"  \t\r\n\v\f42", 42},
        {u"+7", 7},
        {u"-5", -5},
        {u"12ab34", 12},
        {u"- 5", 0},
        {u"9223372036854775807", kMax64},
        {u"9223372036854775808", kMax64},
        {u"-9223372036854775808", kMin64},
        {u"-9223372036854775809", kMin64},
        {u"99999999999999999999999", kMax64},
        {u"00000000000000000000000001", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        EXPECT_EQ(platform::Wtoi64(c.text), c.value);
    }
}

TEST(Wtoi, ReadsLikeTheRuntimeClampedToThirtyTwoBits)
{
    const struct
    {
        std::u16string text;
        std::int32_t value;
    } cases[] = {
        {u"8080x", 8080},
        {u"65536", 65536},
        {u"70000", 70000},
        {u" -1", -1},
        {u"2147483648", kMax32},
        {u"-2147483649", kMin32},
        {u"x1", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        EXPECT_EQ(platform::Wtoi(c.text), c.value);
    }
}

struct ScanCase
{
    std::u16string text;
    int assigned;
    double first;
    double second;
};

TEST(ScanTwoDoubles, ReadsTwoNumbersSeparatedByACommaRightAfterTheFirst)
{
    constexpr double kUnset = -99.0;
    const double inf = std::numeric_limits<double>::infinity();
    const ScanCase cases[] = {
        {u"116.397128,39.916527", 2, 116.397128, 39.916527}, {u"116.4, 39.9", 2, 116.4, 39.9},
        {u"  116.4,\t39.9xyz", 2, 116.4, 39.9}, {u"116.4 ,39.9", 1, 116.4, kUnset},
        {u"116.4;39.9", 1, 116.4, kUnset}, {u"116.4,", 1, 116.4, kUnset},
        {u"116.4,abc", 1, 116.4, kUnset}, {u"", 0, kUnset, kUnset}, {u"abc,1", 0, kUnset, kUnset},
        {u",1", 0, kUnset, kUnset}, {u"+.5,-5.", 2, 0.5, -5.0}, {u"1e2,2E-1", 2, 100.0, 0.2},
        {u"1e,2", 1, 1.0, kUnset}, // "e" without digits ends the number before it
        {u"1e+,2", 1, 1.0, kUnset}, {u"0x1.8p1,0X10", 2, 3.0, 16.0},
        {u"0x,1", 1, 0.0, kUnset}, // "0x" with no hex digit reads as 0 and stops at the x
        {u"INF,-Infinity", 2, inf, -inf}, {u"1e400,-1e400", 2, inf, -inf},
        {u"1e-400,5", 2, 0.0, 5.0}, {u"0.000000000000000000001e-400,1", 2, 0.0, 1.0},
        {u"100000000000000000000e300,1", 2, inf, 1.0},
        {u"1e99999999999999999999,1e-99999999999999999999", 2, inf, 0.0},
        {u"0." + std::u16string(1000, u'0') + u"1e300,1", 2, 0.0, 1.0}, // tiny despite the exponent
        {u"1" + std::u16string(400, u'0') + u"e-50,1", 2, inf, 1.0}, // huge despite the exponent
        {u"116\u30024,1", 1, 116.0, kUnset}, // a full-width point is not a decimal point
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        double first = kUnset;
        double second = kUnset;
        EXPECT_EQ(platform::ScanTwoDoubles(c.text, first, second), c.assigned);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
}

// Hex numbers whose mantissa moves the value far from what the exponent alone says, and their
// neighbours on both sides of the range's ends: the value strtod gives, infinity and zero included.
TEST(ScanTwoDoubles, ReadsLongHexMantissasAsStrtodDoes)
{
    const auto zeros = [](std::size_t count) { return std::u16string(count, u'0'); };
    const std::u16string texts[] = {
        u"0x1" + zeros(270) + u"p-25", // 2^1055: infinity although the exponent is negative
        u"0x0." + zeros(300) + u"1p+10", // 2^-1194: zero although the exponent is positive
        u"-0x1" + zeros(270) + u"p-25",
        u"0x1" + zeros(270) + u"p-60", // 2^1020
        u"0x1" + zeros(255) + u"p+0", // 2^1020
        u"0xF" + zeros(255) + u"p+0", // just under 2^1024
        u"0x1" + zeros(256) + u"p+0", // 2^1024
        u"0x1" + zeros(256) + u"p-1", // 2^1023
        u"0x0." + zeros(300) + u"1p+1200", // 2^-4
        u"0x0." + zeros(255) + u"1p+0", // 2^-1024, subnormal
        u"0x0." + zeros(270) + u"1p+0", // 2^-1084
        u"0x0000" + zeros(300) + u"1p-10", // leading zeros before the point count for nothing
        u"0x1" + zeros(300) + u"p-99999999999999999999",
        u"0x0." + zeros(300) + u"1p+99999999999999999999",
    };
    for (const std::u16string &text : texts) {
        const std::string narrow = Narrow(text);
        SCOPED_TRACE(narrow.substr(0, 6) + "... " + std::to_string(narrow.size()) + " characters");
        double first = -99.0;
        double second = -99.0;
        EXPECT_EQ(platform::ScanTwoDoubles(text + u",1", first, second), 2);
        EXPECT_EQ(first, std::strtod(narrow.c_str(), nullptr));
        EXPECT_EQ(second, 1.0);
    }
}

TEST(ScanTwoDoubles, ReadsNotANumber)
{
    for (std::u16string text : {u"nan,nan", u"NaN(123),-nan"}) {
        SCOPED_TRACE(Narrow(text));
        double first = 0.0;
        double second = 0.0;
        EXPECT_EQ(platform::ScanTwoDoubles(text, first, second), 2);
        EXPECT_TRUE(std::isnan(first));
        EXPECT_TRUE(std::isnan(second));
    }
}

} // namespace
