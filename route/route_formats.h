// The three route readers behind ReadRouteText, one per format, each given the whole text and the
// name to put in its messages. Each returns either points or an error, never both.
#pragma once

#include <string_view>

#include "route/route.h"

namespace route {

// Lines of "longitude,latitude[,seconds]"; the first bad line is the error ("name:line: ...").
RouteResult ReadCsvRoute(std::string_view content, std::string_view name);

// A GPX 1.0 or 1.1 document.
RouteResult ReadGpxRoute(std::string_view content, std::string_view name);

// An NMEA 0183 log, one sentence a line.
RouteResult ReadNmeaRoute(std::string_view content, std::string_view name);

// Whether a longitude and latitude name a place: [-180, 180] and [-90, 90].
inline bool IsOnEarth(double longitude, double latitude)
{
    return longitude >= -180 && longitude <= 180 && latitude >= -90 && latitude <= 90;
}

} // namespace route
