#include "platform/runtime/runtime_numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace platform {

namespace {

bool IsSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
bool IsHexDigit(char16_t c)
{
    return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
char16_t Lower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
}

std::size_t SkipSpace(std::u16string_view text, std::size_t pos)
{
    while (pos < text.size() && IsSpace(text[pos]))
        ++pos;
    return pos;
}

// Whether text at pos starts with word (lower case), ignoring letter case.
bool StartsWithWord(std::u16string_view text, std::size_t pos, std::u16string_view word)
{
    if (text.size() - pos < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (Lower(text[pos + i]) != word[i])
            return false;
    }
    return true;
}

// Reads a decimal integer with clamping to [min, max]; the shared core of _wtoi and _wtoi64.
std::int64_t ReadClampedInteger(std::u16string_view text, std::int64_t min, std::int64_t max)
{
    std::size_t pos = SkipSpace(text, 0);
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    const std::uint64_t limit = negative ? std::uint64_t(0) - static_cast<std::uint64_t>(min)
                                         : static_cast<std::uint64_t>(max);
    std::uint64_t value = 0;
    bool clamped = false;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
        const unsigned digit = text[pos] - u'0';
        if (clamped || value > (limit - digit) / 10) {
            clamped = true; // keep consuming digits; the result is the limit
            continue;
        }
        value = value * 10 + digit;
    }
    if (clamped)
        return negative ? min : max;
    return negative ? static_cast<std::int64_t>(std::uint64_t(0) - value)
                    : static_cast<std::int64_t>(value);
}

// Length of the longest prefix of text (after any sign) that strtod would take as a number, or 0.
std::size_t FloatLength(std::u16string_view text, bool &hex)
{
    hex = false;
    if (StartsWithWord(text, 0, u"infinity"))
        return 8;
    if (StartsWithWord(text, 0, u"inf"))
        return 3;
    if (StartsWithWord(text, 0, u"nan")) {
        std::size_t end = 3;
        if (end < text.size() && text[end] == u'(') {
            std::size_t close = end + 1;
            while (close < text.size()
                && (IsHexDigit(text[close]) || text[close] == u'_'
                    || (Lower(text[close]) >= u'a' && Lower(text[close]) <= u'z')))
                ++close;
            if (close < text.size() && text[close] == u')')
                end = close + 1;
        }
        return end;
    }
    const bool hexPrefix = text.size() >= 2 && text[0] == u'0' && Lower(text[1]) == u'x';
    const auto isMantissaDigit = hexPrefix ? IsHexDigit : IsDigit;
    std::size_t pos = hexPrefix ? 2 : 0;
    std::size_t digits = 0;
    while (pos < text.size() && isMantissaDigit(text[pos]))
        ++pos, ++digits;
    if (pos < text.size() && text[pos] == u'.') {
        ++pos;
        while (pos < text.size() && isMantissaDigit(text[pos]))
            ++pos, ++digits;
    }
    if (digits == 0)
        return hexPrefix ? 1 : 0; // "0x" with no hex digit reads as the number 0
    hex = hexPrefix;
    const char16_t exponentMark = hexPrefix ? u'p' : u'e';
    if (pos < text.size() && Lower(text[pos]) == exponentMark) {
        std::size_t exponent = pos + 1;
        if (exponent < text.size() && (text[exponent] == u'+' || text[exponent] == u'-'))
            ++exponent;
        if (exponent < text.size() && IsDigit(text[exponent])) {
            while (exponent < text.size() && IsDigit(text[exponent]))
                ++exponent;
            pos = exponent;
        }
    }
    return pos;
}

// For a number that from_chars reported as out of range: whether it overflowed (to infinity)
// rather than underflowed (to zero). Decided by the position of its first significant digit
// relative to the point, shifted by the exponent: a decimal digit and a decimal exponent step
// alike; a hex digit is four steps of its binary exponent. The exponent saturates, so no digit
// string can overflow the arithmetic.
bool Overflows(const std::string &number, bool hex)
{
    const auto mark = number.find_first_of(hex ? "pP" : "eE");
    long long exponent = 0;
    if (mark != std::string::npos) {
        std::size_t i = mark + 1;
        const bool negative = number[i] == '-';
        if (number[i] == '+' || number[i] == '-')
            ++i;
        for (; i < number.size() && exponent < 1000000000; ++i)
            exponent = exponent * 10 + (number[i] - '0');
        if (negative)
            exponent = -exponent;
    }
    const std::string mantissa = number.substr(0, mark);
    const auto point = std::min(mantissa.find('.'), mantissa.size());
    const auto first = mantissa.find_first_of(hex ? "123456789abcdefABCDEF" : "123456789");
    if (first == std::string::npos)
        return false; // all zeros: from_chars does not report these, but zero is the answer
    // Digits before the point count up; zeros after it count down.
    const long long position = first < point ? static_cast<long long>(point - first)
                                             : -static_cast<long long>(first - point - 1);
    const long long stepsPerDigit = hex ? 4 : 1;
    return exponent + stepsPerDigit * position > 0;
}

// Reads one number as strtod would, after optional white space. Returns false if none was there.
bool ReadDouble(std::u16string_view text, std::size_t &pos, double &out)
{
    pos = SkipSpace(text, pos);
    bool negative = false;
    std::size_t start = pos;
    if (start < text.size() && (text[start] == u'+' || text[start] == u'-')) {
        negative = text[start] == u'-';
        ++start;
    }
    bool hex = false;
    const std::size_t length = FloatLength(text.substr(start), hex);
    if (length == 0)
        return false;

    // Everything accepted above is ASCII, so a plain narrowing copy is exact.
    std::string number;
    for (std::size_t i = start + (hex ? 2 : 0); i < start + length; ++i)
        number += static_cast<char>(text[i]);
    double value = 0.0;
    const auto format = hex ? std::chars_format::hex : std::chars_format::general;
    const auto result
        = std::from_chars(number.data(), number.data() + number.size(), value, format);
    if (result.ec == std::errc::result_out_of_range)
        value = Overflows(number, hex) ? std::numeric_limits<double>::infinity() : 0.0;
    else if (result.ec != std::errc())
        value = 0.0; // a prefix "0x" with nothing after it reads as 0
    out = negative ? -value : value;
    pos = start + length;
    return true;
}

} // namespace

std::int64_t Wtoi64(std::u16string_view text)
{
    return ReadClampedInteger(
        text, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
}

std::int32_t Wtoi(std::u16string_view text)
{
    return static_cast<std::int32_t>(ReadClampedInteger(
        text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

int ScanTwoDoubles(std::u16string_view text, double &first, double &second)
{
    std::size_t pos = 0;
    double value = 0.0;
    if (!ReadDouble(text, pos, value))
        return 0;
    first = value;
    if (pos >= text.size() || text[pos] != u',')
        return 1;
    ++pos;
    if (!ReadDouble(text, pos, value))
        return 1;
    second = value;
    return 2;
}

} // namespace platform
