// Readers with the semantics of the C runtime calls the window's handlers were written against:
// _wtoi64, _wtoi and swscanf(L"%lf,%lf"). They read UTF-16 text directly and never depend on the
// process locale, so "116.4,39.9" reads the same under a locale whose decimal point is a comma.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Skips leading white space, takes an optional sign and decimal digits up to the first other
// character; a value beyond the 64-bit range is clamped to INT64_MIN / INT64_MAX. No digits give 0.
std::int64_t Wtoi64(std::u16string_view text);

// The same reading, clamped to the 32-bit range.
std::int32_t Wtoi(std::u16string_view text);

// swscanf(text, L"%lf,%lf", &first, &second): each number may be preceded by white space; the comma
// must follow the first number directly. Returns how many values were assigned (0, 1 or 2); a value
// that was not read keeps what the caller put there. Numbers are read as strtod reads them: decimal
// with optional exponent, hexadecimal ("0x1.8p3"), "inf", "infinity" and "nan", any letter case.
int ScanTwoDoubles(std::u16string_view text, double &first, double &second);

} // namespace platform
