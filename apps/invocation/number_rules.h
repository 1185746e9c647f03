// The numbers the headless tools take on their command lines, each with its bounds, and the
// refusal that names the option and says the bound as a person would ("--duration must be > 0",
// "--heartbeat must be at most 2592000 seconds (30 days)"). The bounds keep every duration within
// the nanosecond clock's range and every count within its type. A refusal never shows the text
// that was typed: a mistyped command line can put a key where a number was expected.
#pragma once

#include <string>
#include <string_view>

namespace invocation {

struct NumberRule
{
    bool whole = false; // digits only; otherwise a decimal number with an optional exponent
    double least = 0; // the smallest value taken, other than zero when zeroMeans is set
    double most = 0;
    const char *unit = ""; // "seconds": said in the refusal and the help's type name
    const char *mostInWords = ""; // "30 days", said after the upper bound
    const char *zeroMeans = nullptr; // "no limit": 0 is taken, below least, and means this
};

// Every duration: long enough for a soak run, far inside the clock's range (about 292 years).
inline constexpr double kMostSeconds = 2592000;

inline constexpr NumberRule kSecondsRule {false, 0.001, kMostSeconds, "seconds", "30 days"};
inline constexpr NumberRule kTimeoutSecondsRule {
    false, 0.001, kMostSeconds, "seconds", "30 days", "no limit"};
// How much faster than recorded a route is played; its gaps are divided by it.
inline constexpr NumberRule kSpeedRule {false, 0.01, 1000, "", ""};
inline constexpr NumberRule kRampRule {false, 0, 1000000, "", ""};
inline constexpr NumberRule kPortRule {true, 1, 65535, "", ""};
inline constexpr NumberRule kListenPortRule {true, 0, 65535, "", ""};
inline constexpr NumberRule kTerminalsRule {true, 1, 100000000, "", "a hundred million"};
inline constexpr NumberRule kFrameCountRule {true, 1, 1e12, "", "a million million"};
inline constexpr NumberRule kDelayMillisecondsRule {
    true, 0, kMostSeconds * 1000, "milliseconds", "30 days"};
inline constexpr NumberRule kDropAfterRule {true, 1, 1e12, "", "a million million", "never"};

struct NumberReading
{
    double value = 0; // exact for whole numbers: every bound is below 2^53
    std::string refusal; // "--NAME ...", empty when the value was taken
};

NumberReading ReadNumber(std::string_view text, const NumberRule &rule, std::string_view name);

// "SECONDS", "N" or "NUMBER", for the help.
std::string NumberTypeName(const NumberRule &rule);

} // namespace invocation
