// One NMEA 0183 sentence: its checksum, and the fix an RMC or GGA sentence carries.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "route/route.h"

namespace route {

// The text between '$' and '*' (or the end when there is no '*'), when the line starts with '$'
// and any "*hh" after it is the XOR of that text's characters in two hex digits (either case);
// nullopt when the checksum is wrong or not two hex digits.
std::optional<std::string_view> NmeaSentenceBody(std::string_view line);

// "ddmm.mmmm" (latitude, maxDegrees 90) or "dddmm.mmmm" (longitude, 180) with its hemisphere
// letter ("N"/"S", "E"/"W") as signed degrees; nullopt for an empty, malformed or out-of-range
// value or a wrong letter.
std::optional<double> ReadNmeaAngle(std::string_view value, std::string_view hemisphere,
    char positive, char negative, double maxDegrees);

struct NmeaFix
{
    enum class Status
    {
        Point,
        NoFix,
        Unreadable
    };
    Status status = Status::Unreadable;
    Point point;
    bool dated = false; // point.time is Unix seconds; otherwise, when there is one, the time of day
};

// fields are the sentence body split at ',' (fields[0] is "GPRMC" and so on). RMC: status 'V' is
// NoFix; the time is Unix seconds from hhmmss.ss and ddmmyy (years 80-99 are 19xx), or the time of
// day when the date is empty, or none when both are. GGA: fix quality 0 is NoFix; the time is the
// time of day.
NmeaFix ReadRmcFix(const std::vector<std::string_view> &fields);
NmeaFix ReadGgaFix(const std::vector<std::string_view> &fields);

} // namespace route
