// Where a terminal's position frames take their points from: one fixed point, or a route played
// in order (route_positions.h).
#pragma once

#include <optional>

namespace session {

struct PositionStep
{
    double longitude = 0;
    double latitude = 0;
    // The wait before the next point; none: the terminal's position interval.
    std::optional<double> secondsUntilNext;
};

class PositionSource
{
public:
    virtual ~PositionSource() = default;
    // The next point, or none when there are no more.
    virtual std::optional<PositionStep> Next() = 0;
};

// The same point every time.
class FixedPosition final : public PositionSource
{
public:
    FixedPosition(double longitude, double latitude) : m_step {longitude, latitude, {}} { }
    std::optional<PositionStep> Next() override { return m_step; }

private:
    PositionStep m_step;
};

} // namespace session
