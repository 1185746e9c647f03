// A route is the list of points a terminal reports while it "moves": read from a CSV, GPX or NMEA
// file, told apart by their content. Readers return a result with an error text, never throw.
//
// CSV: one "longitude,latitude[,seconds]" per line; blank lines and lines whose first non-blank
// character is '#' are skipped, and so is a first line with no number in it (a header such as
// "lon,lat,time"); white space around the numbers is allowed; numbers are read the same way
// whatever the locale. Any other line is an error naming the file and the line.
// GPX 1.0/1.1: the track points in document order across every track and segment, else the route
// points, else the waypoints, each with its optional <time>; namespaces and extensions ignored.
// NMEA 0183: $GPRMC/$GNRMC fixes (void ones skipped), or $GPGGA/$GNGGA when the log has no RMC;
// a sentence whose checksum is wrong is skipped and counted in a warning, and so is an RMC or GGA
// sentence whose fields do not make a point.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace route {

struct Point
{
    double longitude = 0; // degrees, east positive
    double latitude = 0; // degrees, north positive
    // Seconds: Unix time for GPX and NMEA RMC, seconds from midnight of the log's first day for
    // NMEA GGA (which has no date) and RMC logged without its date, the CSV's own seconds column;
    // only differences between points are used for pacing.
    std::optional<double> time;
};

struct Route
{
    std::vector<Point> points; // never empty when error is empty
    std::vector<std::string>
        warnings; // e.g. "route.nmea: 2 sentences with a wrong checksum skipped"
};

struct RouteResult
{
    Route route;
    std::string error; // empty on success; names the file (and line where there is one)
};

// Reads a file; the format is told by its content (XML: GPX; first non-blank line starting with
// '$': NMEA; otherwise CSV of "longitude,latitude[,seconds]"), never by its name. An unreadable
// file is an error naming it. The path is UTF-8, whatever the system's own encoding of names.
RouteResult ReadRouteFile(const std::string &path);
// The same from text already in memory; name is used in messages.
RouteResult ReadRouteText(std::string_view content, std::string_view name);

// Whether this build reads GPX. It needs pugixml, which a build for another system may not have;
// there a GPX route is refused with a message naming the formats that are read.
bool ReadsGpx();

} // namespace route
