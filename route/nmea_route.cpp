// NMEA 0183 routes. A receiver's log carries many sentence kinds; RMC is the one with a date and a
// validity flag, so it gives the points, and GGA (time of day only) is the fallback for logs
// recorded without RMC. Taking both would report every fix twice.
#include "platform/runtime/text_file.h"
#include "route/nmea_sentence.h"
#include "route/route_formats.h"
#include "route/text_fields.h"

#include <string>

namespace route {

namespace {

struct NmeaTally
{
    std::vector<NmeaFix> rmcFixes;
    std::vector<NmeaFix> ggaFixes;
    bool rmcSeen = false; // any RMC with a good checksum, even void or unreadable ones
    std::size_t wrongChecksums = 0;
    std::size_t noFixes = 0; // RMC marked void, GGA of fix quality 0
    std::size_t unreadable = 0; // RMC or GGA whose fields do not make a point
};

std::string Counted(std::size_t count, const char *what)
{
    return std::to_string(count) + ' ' + what + (count == 1 ? "" : "s");
}

void TallySentence(std::string_view line, NmeaTally &tally)
{
    const std::optional<std::string_view> body = NmeaSentenceBody(line);
    if (!body) {
        ++tally.wrongChecksums;
        return;
    }
    const std::vector<std::string_view> fields = SplitFields(*body, ',');
    const bool rmc = fields[0] == "GPRMC" || fields[0] == "GNRMC";
    const bool gga = fields[0] == "GPGGA" || fields[0] == "GNGGA";
    if (!rmc && !gga)
        return;
    tally.rmcSeen = tally.rmcSeen || rmc;
    const NmeaFix fix = rmc ? ReadRmcFix(fields) : ReadGgaFix(fields);
    if (fix.status == NmeaFix::Status::NoFix)
        ++tally.noFixes;
    else if (fix.status == NmeaFix::Status::Unreadable)
        ++tally.unreadable;
    else
        (rmc ? tally.rmcFixes : tally.ggaFixes).push_back(fix);
}

// The points of the fixes. GGA, and RMC logged without its date, give only the time of day: among
// those, a step back of more than half a day is taken as midnight passing, so pacing across
// midnight keeps going forward.
std::vector<Point> PointsAcrossMidnight(const std::vector<NmeaFix> &fixes)
{
    std::vector<Point> points;
    points.reserve(fixes.size());
    double days = 0;
    std::optional<double> previous;
    for (const NmeaFix &fix : fixes) {
        points.push_back(fix.point);
        if (!fix.point.time || fix.dated)
            continue;
        const double timeOfDay = *fix.point.time;
        if (previous && timeOfDay < *previous - 43200)
            days += 86400;
        previous = timeOfDay;
        points.back().time = timeOfDay + days;
    }
    return points;
}

} // namespace

RouteResult ReadNmeaRoute(std::string_view content, std::string_view name)
{
    NmeaTally tally;
    for (std::string_view line : platform::SplitLines(content)) {
        line = Trim(line);
        if (!line.empty() && line.front() == '$')
            TallySentence(line, tally);
    }
    RouteResult result;
    result.route.points = PointsAcrossMidnight(tally.rmcSeen ? tally.rmcFixes : tally.ggaFixes);

    std::vector<std::string> skipped;
    if (tally.wrongChecksums > 0)
        skipped.push_back(Counted(tally.wrongChecksums, "sentence") + " with a wrong checksum");
    if (tally.unreadable > 0)
        skipped.push_back(
            Counted(tally.unreadable, "RMC/GGA sentence") + " that could not be read");
    if (result.route.points.empty()) {
        if (tally.noFixes > 0)
            skipped.push_back(Counted(tally.noFixes, "sentence") + " without a fix");
        std::string error = std::string(name) + ": no RMC or GGA fix in the NMEA log";
        for (std::size_t i = 0; i < skipped.size(); ++i)
            error += (i == 0 ? " (skipped: " : ", ") + skipped[i];
        return RouteResult {{}, skipped.empty() ? error : error + ')'};
    }
    for (const std::string &what : skipped)
        result.route.warnings.push_back(std::string(name) + ": " + what + " skipped");
    return result;
}

} // namespace route
