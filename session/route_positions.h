// Positions along a route, as route::Playback plays it.
#pragma once

#include "route/playback.h"
#include "session/position_source.h"

namespace session {

class RoutePositions final : public PositionSource
{
public:
    // The route must outlive this source (many terminals share one route).
    RoutePositions(const route::Route &route, const route::PlaybackOptions &options)
        : m_playback(route, options), m_followTime(options.followTime)
    { }

    // With followTime, the wait comes from the points' times; a zero wait (a missing time, or one
    // going backwards) falls back to the position interval instead of sending at once.
    std::optional<PositionStep> Next() override
    {
        const auto step = m_playback.Next();
        if (!step)
            return std::nullopt;
        PositionStep out {step->point.longitude, step->point.latitude, {}};
        if (m_followTime && step->secondsUntilNext > 0)
            out.secondsUntilNext = step->secondsUntilNext;
        return out;
    }

private:
    route::Playback m_playback;
    bool m_followTime;
};

} // namespace session
