/*
 * Turns an option's text into a double and holds it to a NumberRule. ReadNumber has ReadWhole or
 * ReadDecimal parse the text, then compares the result with the rule's bounds and words the
 * refusal. The two readers return nothing for text that is no number, but a very large or very
 * small substitute for one they do not hold exactly, so the bounds decide on it. A value outside
 * the bounds is still stored, so refusal has to be checked before value is used.
 */
#include "apps/invocation/number_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace invocation {

namespace {

// Digits, with an optional minus so that "-5" is told it is too small rather than not a number.
std::optional<double> ReadWhole(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty()
        || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Beyond every bound: no need to read all of a very long number.
    if (digits.size() > 17)
        return negative ? -1e18 : 1e18;
    // At most 17 digits get here; the sum is exact up to 2^53, about 9.007e15, well above the 1e12
    // of kFrameCountRule.
    double value = 0;
    for (const char c : digits)
        value = value * 10 + (c - '0');
    return negative ? -value : value;
}

// A decimal number as the C locale writes it, with an optional exponent; no infinity or NaN.
std::optional<double> ReadDecimal(std::string_view text)
{
    double value = 0;
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // from_chars stops at the first character that does not fit, so "5s" leaves ptr short of end.
    if (ptr != end || text.empty())
        return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small to hold: which one, and its sign, is all a bound needs.
        const bool negative = text.front() == '-';
        // "1e999" becomes the largest double and fails the upper bound; "1e-999" becomes the
        // smallest positive one, not 0, so a rule with zeroMeans does not take it for its zero.
        const bool tiny = text.find("e-") != std::string_view::npos
            || text.find("E-") != std::string_view::npos;
        const double magnitude
            = tiny ? std::numeric_limits<double>::denorm_min() : std::numeric_limits<double>::max();
        return negative ? -magnitude : magnitude;
    }
    // from_chars also reads "inf" and "nan", and a NaN would pass both bound comparisons in
    // ReadNumber.
    if (ec != std::errc {} || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string NumberText(double value)
{
    char text[40];
    (void)std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

std::string WithUnit(double value, const NumberRule &rule)
{
    std::string text = NumberText(value);
    if (*rule.unit != '\0')
        text += std::string(" ") + rule.unit;
    return text;
}

} // namespace

NumberReading ReadNumber(std::string_view text, const NumberRule &rule, std::string_view name)
{
    NumberReading reading;
    const std::string option(name);
    const std::optional<double> value = rule.whole ? ReadWhole(text) : ReadDecimal(text);
    if (!value) {
        if (rule.whole)
            reading.refusal = option + " must be a whole number";
        else if (*rule.unit != '\0')
            reading.refusal = option + " must be a number of " + rule.unit + " (such as 2 or 0.5)";
        else
            reading.refusal = option + " must be a number (such as 2 or 0.5)";
        return reading;
    }
    reading.value = *value;
    // With kTimeoutSecondsRule 0 passes although least is 0.001, while 0.0005 is refused.
    const bool zeroTaken = rule.zeroMeans != nullptr && *value == 0;
    if (*value < rule.least && !zeroTaken) {
        if (rule.zeroMeans != nullptr && *value < 0)
            reading.refusal
                = option + " must not be negative (0: " + std::string(rule.zeroMeans) + ")";
        else if (rule.least > 0 && *value <= 0)
            reading.refusal = option + " must be > 0";
        else
            reading.refusal = option + " must be at least " + WithUnit(rule.least, rule)
                + (rule.zeroMeans != nullptr ? std::string(", or 0: ") + rule.zeroMeans : "");
    } else if (*value > rule.most) {
        reading.refusal = option + " must be at most " + WithUnit(rule.most, rule)
            + (*rule.mostInWords != '\0' ? std::string(" (") + rule.mostInWords + ")" : "");
    }
    return reading;
}

std::string NumberTypeName(const NumberRule &rule)
{
    // The unit goes first: kDelayMillisecondsRule is whole, yet shows MS, not N.
    if (std::string_view(rule.unit) == "seconds")
        return "SECONDS";
    if (std::string_view(rule.unit) == "milliseconds")
        return "MS";
    return rule.whole ? "N" : "NUMBER";
}

} // namespace invocation
