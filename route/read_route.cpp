// Opens a route file and hands its text to the reader its content calls for: a file's name says
// little (".txt" logs, ".log" CSVs), its first characters say what it is.
#include "route/route.h"
#include "route/route_formats.h"
#include "route/text_fields.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#ifdef _WIN32
#include <filesystem>
#endif

namespace route {

namespace {

// A route bigger than this is a wrong file (a disk image, /dev/zero), not a drive.
constexpr std::size_t kMostRouteBytes = 256u << 20;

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
    for (std::string_view line : SplitLines(content)) {
        line = Trim(line);
        if (!line.empty())
            return line.front() == '$' ? RouteFormat::Nmea : RouteFormat::Csv;
    }
    return RouteFormat::Csv;
}

// The path is UTF-8. Windows' narrow file calls read names in the ANSI code page, so there the
// name is opened by its UTF-16 form; elsewhere the bytes are the name.
std::FILE *OpenForReading(const std::string &path)
{
#ifdef _WIN32
    const std::filesystem::path name(std::u8string(path.begin(), path.end()));
    return ::_wfopen(name.c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

} // namespace

RouteResult ReadRouteText(std::string_view content, std::string_view name)
{
    // A UTF-8 byte order mark, as Windows editors write, is not part of the first line.
    if (content.starts_with("\xEF\xBB\xBF"))
        content.remove_prefix(3);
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
    const auto failure = [&path](const std::string &why) {
        return RouteResult {{}, path + ": " + why};
    };
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(OpenForReading(path), std::fclose);
    if (!file)
        return failure(std::string("cannot be opened: ") + std::generic_category().message(errno));
    std::string content;
    char buffer[65536];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        content.append(buffer, got);
        if (content.size() > kMostRouteBytes)
            return failure(
                "larger than " + std::to_string(kMostRouteBytes >> 20) + " MiB, not a route");
        if (got < sizeof buffer)
            break;
    }
    if (std::ferror(file.get()))
        return failure(std::string("cannot be read: ") + std::generic_category().message(errno));
    return ReadRouteText(content, path);
}

} // namespace route
