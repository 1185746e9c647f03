// The fleet file's fields, each checked with its bounds; the first fault found is the one told.
#include "apps/load/runner/fleet_file.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "apps/invocation/imei_text.h"
#include "apps/invocation/number_rules.h"
#include "platform/runtime/text_file.h"

namespace loadrun {

namespace {

using nlohmann::json;

// Thrown only inside this file, so the first fault becomes one error text.
struct Fault
{
    // The field's path and the complaint; ReadFleet puts the file's name in front.
    std::string what;
};

// 0.001, 2592000: bounds as a person writes them.
std::string NumberText(double value)
{
    // Six significant digits are all %g keeps, so it would show 2592000 as 2.592e+06; whole values
    // therefore go through %.0f.
    char text[32];
    (void)std::snprintf(text, sizeof text, value == std::floor(value) ? "%.0f" : "%g", value);
    return text;
}

// Runs before any field of an object is looked up, so later lookups can rely on having an object.
// It also turns a misspelt optional field into an error instead of a silently missing setting.
void RefuseUnknown(const json &object, const std::string &where, const std::set<std::string> &known)
{
    if (!object.is_object())
        throw Fault {where + ": is not an object"};
    for (const auto &item : object.items()) {
        if (known.count(item.key()) == 0)
            throw Fault {where + ": unknown field \"" + item.key() + "\""};
    }
}

// Both bounds are inclusive. With whole set the JSON value itself must be an integer, so 5.0 is
// refused where 5 passes. The unit may be empty but not null, as its first character is read.
double Number(const json &value, const std::string &where, double least, double most,
    const char *unit, bool whole = false)
{
    const std::string bounds = std::string(" from ") + NumberText(least) + " to " + NumberText(most)
        + (*unit != '\0' ? std::string(" ") + unit : std::string());
    if (!value.is_number() || (whole && !value.is_number_integer()))
        throw Fault {where + ": must be a " + (whole ? "whole number" : "number") + bounds};
    const double number = value.get<double>();
    // Written as a negation so that a NaN, for which both comparisons are false, would be refused
    // too.
    if (!(number >= least && number <= most))
        throw Fault {where + ": must be" + bounds};
    return number;
}

// Callers check that the key is there first. The floor of 0.001 keeps zero out: an outage period
// of zero would leave its terminal due again at the same instant, and the run's loop over due
// outages would never finish.
session::Duration SecondsField(const json &group, const char *key, const std::string &where)
{
    return session::Seconds(
        Number(group.at(key), where + "." + key, 0.001, invocation::kMostSeconds, "seconds"));
}

session::LinkOptions LinkFrom(const json &link, const std::string &where)
{
    RefuseUnknown(link, where, {"rate", "delay_ms", "jitter_ms"});
    // Fields the file leaves out keep the defaults of LinkOptions.
    session::LinkOptions o;
    if (link.contains("rate"))
        o.bytesPerSecond = Number(link.at("rate"), where + ".rate", 1, 1e9, "bytes a second");
    const double most = invocation::kMostSeconds * 1000;
    if (link.contains("delay_ms"))
        o.delay = std::chrono::milliseconds(static_cast<std::int64_t>(
            Number(link.at("delay_ms"), where + ".delay_ms", 0, most, "milliseconds", true)));
    if (link.contains("jitter_ms")) {
        // Only the presence of delay_ms is asked for, so a delay of 0 satisfies it.
        if (!link.contains("delay_ms"))
            throw Fault {where + ".jitter_ms: needs delay_ms"};
        o.jitter = std::chrono::milliseconds(static_cast<std::int64_t>(
            Number(link.at("jitter_ms"), where + ".jitter_ms", 0, most, "milliseconds", true)));
    }
    return o;
}

Outage OutageFrom(const json &outage, const std::string &where)
{
    RefuseUnknown(outage, where, {"every", "for"});
    if (!outage.contains("every") || !outage.contains("for"))
        throw Fault {where + ": needs both every and for (seconds)"};
    Outage o {SecondsField(outage, "every", where), SecondsField(outage, "for", where)};
    // Equal lengths are refused as well: with every 60 and for 60, the next drop would fall due
    // just as the link may come back.
    if (o.length >= o.every)
        throw Fault {where + ".for: must be shorter than every"};
    return o;
}

// Builds one group or throws at its first fault. Here where is a path such as groups[1], which
// starts the fault texts; relative route paths are joined to routes.
FleetGroup GroupFrom(const json &g, const std::string &where, const std::filesystem::path &routes,
    std::vector<std::string> &warnings)
{
    RefuseUnknown(g, where,
        {"name", "count", "imei_start", "heartbeat", "position_every", "route", "offline_buffer",
            "link", "outage"});
    FleetGroup group;
    group.name
        = g.contains("name") && g.at("name").is_string() ? g.at("name").get<std::string>() : where;
    if (!g.contains("count") || !g.contains("imei_start"))
        throw Fault {where + ": needs count and imei_start"};
    // The lower bound of 1 matters later: count - 1 below is unsigned and would wrap at 0, and the
    // outage schedule divides by count.
    group.count = static_cast<std::uint64_t>(
        Number(g.at("count"), where + ".count", 1, 100000000, "", true));
    const json &start = g.at("imei_start");
    // Read as text either way. An IMEI is never 0, so 0 stands for none: GCC 12 at -O1 (the
    // sanitizer builds) warns, wrongly, that an optional's value read here may be uninitialised.
    const std::string imeiText = start.is_string() ? start.get<std::string>()
        : start.is_number_unsigned()               ? std::to_string(start.get<std::uint64_t>())
                                                   : std::string();
    const std::int64_t imei = invocation::ReadImei(imeiText).value_or(0);
    if (imei == 0)
        throw Fault {where + ".imei_start: must be an IMEI, a whole number from 1 to "
            + std::to_string(std::numeric_limits<std::int64_t>::max())};
    if (group.count - 1
        > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() - imei))
        throw Fault {where + ".count: " + std::to_string(group.count)
            + " terminals from imei_start go past the largest IMEI"};
    group.imeiStart = imei;
    if (g.contains("heartbeat"))
        group.heartbeatEvery = SecondsField(g, "heartbeat", where);
    // Refuses one without the other, so inside the route branch position_every is known to exist.
    if (g.contains("position_every") != g.contains("route"))
        throw Fault {where + ": position_every and route go together"};
    if (g.contains("route")) {
        group.positionEvery = SecondsField(g, "position_every", where);
        if (!g.at("route").is_string())
            throw Fault {where + ".route: must be the path of a CSV, GPX or NMEA file"};
        const std::filesystem::path path(g.at("route").get<std::string>());
        route::RouteResult read
            = route::ReadRouteFile((path.is_absolute() ? path : routes / path).string());
        if (!read.error.empty())
            throw Fault {where + ".route: " + read.error};
        // Copied before the route is moved into the group, since the move takes its warnings
        // along.
        warnings.insert(warnings.end(), read.route.warnings.begin(), read.route.warnings.end());
        group.route = std::move(read.route);
    }
    // Left unset, the plan's own default applies to the group; an explicit 0 overrides that
    // default and keeps no positions.
    if (g.contains("offline_buffer"))
        group.offlinePositions = static_cast<std::size_t>(
            Number(g.at("offline_buffer"), where + ".offline_buffer", 0, 1000, "", true));
    if (g.contains("link"))
        group.link = LinkFrom(g.at("link"), where + ".link");
    if (g.contains("outage"))
        group.outage = OutageFrom(g.at("outage"), where + ".outage");
    return group;
}

} // namespace

FleetResult ReadFleet(
    std::string_view text, const std::string &name, const std::filesystem::path &routeFolder)
{
    FleetResult result;
    // With exceptions turned off, malformed text comes back as a discarded value rather than a
    // throw, so it is handled apart from the field faults below.
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        result.error = name + ": not JSON";
        return result;
    }
    try {
        RefuseUnknown(j, "the file", {"groups"});
        if (!j.contains("groups") || !j.at("groups").is_array() || j.at("groups").empty())
            throw Fault {"groups: must be a list of at least one group"};
        std::uint64_t total = 0;
        for (std::size_t i = 0; i < j.at("groups").size(); ++i) {
            const std::string where = "groups[" + std::to_string(i) + "]";
            FleetGroup group = GroupFrom(j.at("groups")[i], where, routeFolder, result.warnings);
            // Compares with every group accepted so far, as no two terminals may share an IMEI.
            // Inclusive ranges overlap when each starts no later than the other ends: after
            // 100-109, a start of 109 is refused and 110 passes.
            for (const FleetGroup &other : result.groups) {
                if (group.imeiStart <= LastImei(other) && other.imeiStart <= LastImei(group))
                    throw Fault {where + ".imei_start: IMEIs " + std::to_string(group.imeiStart)
                        + "-" + std::to_string(LastImei(group)) + " overlap those of "
                        + other.name};
            }
            // Each count is at most a hundred million and the total is checked after every
            // addition, so the sum stays far from overflowing.
            total += group.count;
            if (total > 100000000)
                throw Fault {where + ".count: the groups hold more than a hundred million"};
            result.groups.push_back(std::move(group));
        }
    } catch (const Fault &fault) {
        // Groups read before the fault are discarded, so an error never comes with a partial
        // fleet; warnings already gathered stay in the result.
        result.groups.clear();
        result.error = name + ": " + fault.what;
    } catch (const json::exception &e) {
        // Errors thrown by the JSON library itself end the same way, with the library's own text
        // in place of a field path.
        result.groups.clear();
        result.error = name + ": " + e.what();
    }
    return result;
}

FleetResult ReadFleetFile(const std::string &path)
{
    const platform::TextFileResult file = platform::ReadTextFile(path);
    if (!file.error.empty())
        return {{}, {}, path + ": " + file.error};
    // For a bare name such as fleet.json the parent path is empty, so relative routes are then
    // looked up from the working directory.
    return ReadFleet(file.content, path, std::filesystem::path(path).parent_path());
}

} // namespace loadrun
