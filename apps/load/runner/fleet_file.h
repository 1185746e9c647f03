// A mixed fleet from one JSON file: groups of terminals, each with its own count, IMEI range,
// heartbeat and position intervals, route, link and outage pattern, as a platform's fleet is (most
// parked and sending heartbeats, some moving along routes). Read and checked before anything
// connects; an error names the file and the field.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "route/route.h"
#include "session/link_pacer.h"
#include "session/terminal_basics.h"

namespace loadrun {

// A terminal's link drops every `every` and stays down for `length`; the group's terminals take
// their turns spread evenly over the period, so the group never drops all at once.
struct Outage
{
    session::Duration every {};
    session::Duration length {};
};

struct FleetGroup
{
    std::string name; // for messages; "groups[I]" when the file gives none
    std::uint64_t count = 0;
    std::int64_t imeiStart = 0;
    std::optional<session::Duration> heartbeatEvery;
    std::optional<session::Duration> positionEvery; // with route
    std::optional<route::Route> route;
    std::optional<std::size_t> offlinePositions; // none: the command line's
    session::LinkOptions link;
    std::optional<Outage> outage;
};

struct FleetResult
{
    std::vector<FleetGroup> groups;
    std::vector<std::string> warnings; // the routes' own, each naming its file
    std::string error; // "fleet.json: groups[1].count: ..."; empty when read
};

// Reads the fleet's JSON; name starts every error; route files named in it are read from
// routeFolder when their paths are relative.
FleetResult ReadFleet(
    std::string_view text, const std::string &name, const std::filesystem::path &routeFolder);

// Reads the file, its routes relative to the file's own folder.
FleetResult ReadFleetFile(const std::string &path);

// The first and last IMEI of a group.
inline std::int64_t LastImei(const FleetGroup &group)
{
    return group.imeiStart + static_cast<std::int64_t>(group.count) - 1;
}

} // namespace loadrun
