// Reading single NMEA 0183 sentences: checksum, angles in degrees and minutes, RMC and GGA fixes.
#include "route/nmea_sentence.h"

#include "protocol/hex_text.h"
#include "route/civil_time.h"
#include "route/text_fields.h"

#include <cmath>

namespace route {

namespace {

// "hhmmss" with optional fractional seconds ("123519", "123519.25") as seconds since midnight.
std::optional<double> ReadTimeOfDay(std::string_view text)
{
    const std::optional<int> hours = ReadDigits(text, 0, 2);
    const std::optional<int> minutes = ReadDigits(text, 2, 2);
    const std::optional<int> seconds = ReadDigits(text, 4, 2);
    if (!hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 60)
        return std::nullopt;
    std::optional<double> fraction = 0;
    if (text.size() > 6)
        fraction = text[6] == '.' ? ReadDecimalFraction(text.substr(7)) : std::nullopt;
    if (!fraction)
        return std::nullopt;
    return *hours * 3600 + *minutes * 60 + *seconds + *fraction;
}

// "ddmmyy" as days since 1970-01-01; nullopt otherwise.
std::optional<long long> ReadNmeaDate(std::string_view text)
{
    const std::optional<int> day = ReadDigits(text, 0, 2);
    const std::optional<int> month = ReadDigits(text, 2, 2);
    const std::optional<int> year = ReadDigits(text, 4, 2);
    if (text.size() != 6 || !day || !month || !year)
        return std::nullopt;
    return DaysSinceEpoch(*year < 80 ? 2000 + *year : 1900 + *year, *month, *day);
}

NmeaFix PointFix(std::optional<double> longitude, std::optional<double> latitude)
{
    NmeaFix fix;
    if (longitude && latitude) {
        fix.status = NmeaFix::Status::Point;
        fix.point.longitude = *longitude;
        fix.point.latitude = *latitude;
    }
    return fix;
}

} // namespace

std::optional<std::string_view> NmeaSentenceBody(std::string_view line)
{
    if (line.empty() || line.front() != '$')
        return std::nullopt;
    line.remove_prefix(1);
    const std::size_t star = line.find('*');
    if (star == std::string_view::npos)
        return line;
    const std::string_view body = line.substr(0, star);
    const std::string_view check = line.substr(star + 1);
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    if (check.size() != 2)
        return std::nullopt;
    const int high = protocol::HexDigitValue(check[0]);
    const int low = protocol::HexDigitValue(check[1]);
    if (high < 0 || low < 0 || static_cast<unsigned>(high * 16 + low) != sum)
        return std::nullopt;
    return body;
}

std::optional<double> ReadNmeaAngle(std::string_view value, std::string_view hemisphere,
    char positive, char negative, double maxDegrees)
{
    // Degrees are every digit before the last two of the whole part; the rest are minutes.
    const std::size_t point = value.find('.');
    const std::size_t wholeDigits = point == std::string_view::npos ? value.size() : point;
    const std::optional<double> number = ReadNumber(value);
    if (!number || wholeDigits < 3 || value.find_first_not_of("0123456789.") != value.npos
        || hemisphere.size() != 1 || (hemisphere[0] != positive && hemisphere[0] != negative))
        return std::nullopt;
    const double degrees = std::floor(*number / 100);
    const double minutes = *number - degrees * 100;
    const double angle = degrees + minutes / 60;
    if (minutes >= 60 || angle > maxDegrees)
        return std::nullopt;
    return hemisphere[0] == negative ? -angle : angle;
}

NmeaFix ReadRmcFix(const std::vector<std::string_view> &fields)
{
    // GPRMC,time,status,lat,N/S,lon,E/W,speed,course,date[,...]
    if (fields.size() < 10)
        return {};
    if (fields[2] == "V")
        return {NmeaFix::Status::NoFix, {}};
    if (fields[2] != "A")
        return {};
    NmeaFix fix = PointFix(ReadNmeaAngle(fields[5], fields[6], 'E', 'W', 180),
        ReadNmeaAngle(fields[3], fields[4], 'N', 'S', 90));
    if (!fields[1].empty()) {
        const std::optional<double> timeOfDay = ReadTimeOfDay(fields[1]);
        const std::optional<long long> days = ReadNmeaDate(fields[9]);
        if (!timeOfDay || (!fields[9].empty() && !days))
            return {};
        fix.point.time = days ? static_cast<double>(*days * 86400) + *timeOfDay : *timeOfDay;
        fix.dated = days.has_value();
    }
    return fix;
}

NmeaFix ReadGgaFix(const std::vector<std::string_view> &fields)
{
    // GPGGA,time,lat,N/S,lon,E/W,quality[,...]
    if (fields.size() < 7)
        return {};
    const std::string_view quality = fields[6];
    if (quality.empty() || quality.find_first_not_of("0123456789") != quality.npos)
        return {};
    if (quality.find_first_not_of('0') == quality.npos)
        return {NmeaFix::Status::NoFix, {}};
    NmeaFix fix = PointFix(ReadNmeaAngle(fields[4], fields[5], 'E', 'W', 180),
        ReadNmeaAngle(fields[2], fields[3], 'N', 'S', 90));
    if (!fields[1].empty()) {
        fix.point.time = ReadTimeOfDay(fields[1]);
        if (!fix.point.time)
            return {};
    }
    return fix;
}

} // namespace route
