// Plays a route's points in order for a terminal's position reports: one per interval, or at the
// pace of the points' own timestamps.
#pragma once

#include <cstddef>
#include <optional>

#include "route/route.h"

namespace route {

// Plays points in order. Without followTime: one point per call to Next(), the caller paces
// them at its position interval. With followTime: Next() also gives the delay before the point
// after it, from the points' time differences divided by speed (0 when a time is missing or goes
// backwards). With loop, the route starts again after its last point; without, Next() returns
// nullopt after the last point. A playback starting at an offset plays every point once, going
// round past the last one to the points before the offset. The route must outlive the playback
// (it is shared, not copied, so thousands of terminals can play one route).
struct PlaybackOptions
{
    bool followTime = false;
    double speed = 1.0; // 2 plays twice as fast as recorded; not > 0 is taken as 1
    bool loop = false;
    // Index of the first point played (taken modulo the point count), so many terminals on one
    // route start at different places.
    std::size_t startOffset = 0;
};

struct PlaybackStep
{
    Point point;
    double secondsUntilNext = 0; // 0 without followTime
};

class Playback
{
public:
    Playback(const Route &route, PlaybackOptions options);
    std::optional<PlaybackStep> Next();

private:
    const Route *route_;
    PlaybackOptions options_;
    std::size_t next_ = 0; // index of the point Next() gives
    std::size_t played_ = 0; // points given so far, to end a non-looping playback
};

} // namespace route
