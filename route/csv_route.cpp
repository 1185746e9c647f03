// CSV routes: one "longitude,latitude[,seconds]" a line, after an optional header line. A route
// file is small and hand-made, so the first bad line stops the reading with its number rather than
// being skipped silently.
#include "platform/runtime/text_file.h"
#include "route/route_formats.h"
#include "route/text_fields.h"

#include <string>
#include <utility>

namespace route {

namespace {

// The point on one line, or the reason it is not one (without the "name:line: " part).
std::string ReadCsvLine(std::string_view line, Point &point)
{
    const std::vector<std::string_view> fields = SplitFields(line, ',');
    if (fields.size() < 2)
        return "missing latitude; expected longitude,latitude[,seconds]";
    if (fields.size() > 3)
        return std::to_string(fields.size()) + " fields; expected longitude,latitude[,seconds]";
    static constexpr const char *kNames[] = {"longitude", "latitude", "seconds"};
    double values[3] = {};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::optional<double> value = ReadNumber(fields[i]);
        if (!value)
            return std::string(kNames[i]) + ' ' + Quoted(Trim(fields[i])) + " is not a number";
        values[i] = *value;
    }
    if (values[0] < -180 || values[0] > 180)
        return "longitude " + std::string(Trim(fields[0])) + " is outside -180..180";
    if (values[1] < -90 || values[1] > 90)
        return "latitude " + std::string(Trim(fields[1])) + " is outside -90..90";
    point.longitude = values[0];
    point.latitude = values[1];
    if (fields.size() == 3)
        point.time = values[2];
    return {};
}

// A spreadsheet's export starts with the columns' names ("lon,lat,time"): a line in which no field
// is a number.
bool IsHeader(std::string_view line)
{
    for (const std::string_view field : SplitFields(line, ','))
        if (ReadNumber(field))
            return false;
    return true;
}

} // namespace

RouteResult ReadCsvRoute(std::string_view content, std::string_view name)
{
    RouteResult result;
    const std::vector<std::string_view> lines = platform::SplitLines(content);
    bool firstLine = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = Trim(lines[i]);
        if (line.empty() || line.front() == '#')
            continue;
        // Only the first line may be a header: a line of words further down is a mistake.
        if (std::exchange(firstLine, false) && IsHeader(line))
            continue;
        Point point;
        const std::string reason = ReadCsvLine(line, point);
        if (!reason.empty())
            return RouteResult {
                {}, std::string(name) + ':' + std::to_string(i + 1) + ": " + reason};
        result.route.points.push_back(point);
    }
    if (result.route.points.empty())
        result.error
            = std::string(name) + ": no point in the file (only blank or # lines, or a header)";
    return result;
}

} // namespace route
