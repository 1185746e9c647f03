// Dates and times of day in GPX and NMEA files turned into Unix seconds, without the C library's
// time zone or locale.
#pragma once

#include <optional>
#include <string_view>

namespace route {

// Days from 1970-01-01 to the given proleptic Gregorian date; nullopt when the month or day does
// not exist (2023-02-29, month 13, day 0).
std::optional<long long> DaysSinceEpoch(int year, int month, int day);

// An ISO 8601 date and time as GPX writes it, "2024-03-01T12:34:56Z": 'T' (or 't' or a space)
// between date and time, optional fractional seconds, then 'Z', an offset "+08:00" / "-0530" /
// "+08", or nothing (taken as UTC). A second of 60 (a leap second) is allowed. Unix seconds, or
// nullopt for any other text.
std::optional<double> ReadIsoTime(std::string_view text);

// The value of "0." followed by digits ("25" gives 0.25, "" gives 0); nullopt when any character
// is not a digit.
std::optional<double> ReadDecimalFraction(std::string_view digits);

// Reads exactly count decimal digits at text[at]; nullopt if any is not a digit or text is short.
std::optional<int> ReadDigits(std::string_view text, std::size_t at, std::size_t count);

} // namespace route
