// Calendar arithmetic for route times: days from civil dates (the well-known era algorithm, exact
// for every Gregorian date) and the ISO 8601 reader.
#include "route/civil_time.h"

#include "route/text_fields.h"

namespace route {

namespace {

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Seconds east of UTC from "Z", "+hh:mm", "+hhmm", "+hh" (or '-'), or "" (UTC).
std::optional<int> ReadZoneOffset(std::string_view zone)
{
    if (zone.empty() || zone == "Z" || zone == "z")
        return 0;
    if (zone[0] != '+' && zone[0] != '-')
        return std::nullopt;
    const int sign = zone[0] == '-' ? -1 : 1;
    std::optional<int> hours = ReadDigits(zone, 1, 2);
    std::optional<int> minutes = 0;
    if (zone.size() == 6 && zone[3] == ':')
        minutes = ReadDigits(zone, 4, 2);
    else if (zone.size() == 5)
        minutes = ReadDigits(zone, 3, 2);
    else if (zone.size() != 3)
        return std::nullopt;
    if (!hours || !minutes || *hours > 23 || *minutes > 59)
        return std::nullopt;
    return sign * (*hours * 3600 + *minutes * 60);
}

} // namespace

std::optional<int> ReadDigits(std::string_view text, std::size_t at, std::size_t count)
{
    if (at > text.size() || text.size() - at < count)
        return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

std::optional<double> ReadDecimalFraction(std::string_view digits)
{
    if (digits.find_first_not_of("0123456789") != digits.npos)
        return std::nullopt;
    return digits.empty() ? 0.0 : *ReadNumber("0." + std::string(digits));
}

std::optional<long long> DaysSinceEpoch(int year, int month, int day)
{
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return std::nullopt;
    // Counting years from March puts the leap day last, so each 400-year era is regular.
    const long long y = static_cast<long long>(year) - (month <= 2 ? 1 : 0);
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yearOfEra = y - era * 400;
    const long long dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

std::optional<double> ReadIsoTime(std::string_view text)
{
    // "YYYY-MM-DDThh:mm:ss" is 19 characters; fractions and the zone follow.
    const std::optional<int> year = ReadDigits(text, 0, 4);
    const std::optional<int> month = ReadDigits(text, 5, 2);
    const std::optional<int> day = ReadDigits(text, 8, 2);
    const std::optional<int> hour = ReadDigits(text, 11, 2);
    const std::optional<int> minute = ReadDigits(text, 14, 2);
    const std::optional<int> second = ReadDigits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second || text[4] != '-' || text[7] != '-'
        || (text[10] != 'T' && text[10] != 't' && text[10] != ' ') || text[13] != ':'
        || text[16] != ':' || *hour > 23 || *minute > 59 || *second > 60)
        return std::nullopt;
    const std::optional<long long> days = DaysSinceEpoch(*year, *month, *day);
    if (!days)
        return std::nullopt;

    std::size_t at = 19;
    std::optional<double> fraction = 0;
    if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
        const std::size_t start = ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        fraction = at > start ? ReadDecimalFraction(text.substr(start, at - start)) : std::nullopt;
    }
    const std::optional<int> offset = ReadZoneOffset(text.substr(at));
    if (!fraction || !offset)
        return std::nullopt;
    const long long secondOfDay = *hour * 3600 + *minute * 60 + *second;
    return static_cast<double>(*days * 86400 + secondOfDay - *offset) + *fraction;
}

} // namespace route
