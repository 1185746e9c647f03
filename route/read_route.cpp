// Opens a route file and hands its text to the reader its content calls for: a file's name says
// little (".txt" logs, ".log" CSVs), its first characters say what it is.
#include "platform/runtime/text_file.h"
#include "route/route.h"
#include "route/route_formats.h"
#include "route/text_fields.h"

namespace route {

namespace {

enum class RouteFormat
{
    Csv,
    Gpx,
    Nmea
};

RouteFormat FormatOf(std::string_view content)
{
    if (Trim(content).starts_with('<'))
        return RouteFormat::Gpx;
    for (std::string_view line : platform::SplitLines(content)) {
        line = Trim(line);
        if (!line.empty())
            return line.front() == '$' ? RouteFormat::Nmea : RouteFormat::Csv;
    }
    return RouteFormat::Csv;
}

} // namespace

RouteResult ReadRouteText(std::string_view content, std::string_view name)
{
    content = platform::WithoutByteOrderMark(content);
    switch (FormatOf(content)) {
    case RouteFormat::Gpx:
        return ReadGpxRoute(content, name);
    case RouteFormat::Nmea:
        return ReadNmeaRoute(content, name);
    case RouteFormat::Csv:
        break;
    }
    return ReadCsvRoute(content, name);
}

RouteResult ReadRouteFile(const std::string &path)
{
    const platform::TextFileResult file = platform::ReadTextFile(path);
    if (!file.error.empty())
        return {{}, path + ": " + file.error};
    return ReadRouteText(file.content, path);
}

} // namespace route
