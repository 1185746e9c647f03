// Walks a route's points for a terminal, giving each point and, when following the recorded
// times, how long to wait before the next one.
#include "route/playback.h"

#include <cmath>

namespace route {

namespace {

double DelayBetween(const Point &from, const Point &to, double speed)
{
    if (!from.time || !to.time)
        return 0;
    const double difference = *to.time - *from.time;
    if (!(difference > 0))
        return 0;
    return difference / speed;
}

} // namespace

// The options are a few plain values; the agreed signature takes them by value.
// cppcheck-suppress passedByValue
Playback::Playback(const Route &route, PlaybackOptions options) : route_(&route), options_(options)
{
    if (!(options_.speed > 0) || !std::isfinite(options_.speed))
        options_.speed = 1.0;
    const std::size_t count = route_->points.size();
    next_ = count == 0 ? 0 : options_.startOffset % count;
}

std::optional<PlaybackStep> Playback::Next()
{
    const std::vector<Point> &points = route_->points;
    const std::size_t count = points.size();
    if (count == 0 || (!options_.loop && played_ == count))
        return std::nullopt;

    PlaybackStep step {points[next_], 0};
    const std::size_t following = (next_ + 1) % count;
    ++played_;
    const bool last = !options_.loop && played_ == count;
    if (options_.followTime && !last)
        step.secondsUntilNext = DelayBetween(points[next_], points[following], options_.speed);
    next_ = following;
    return step;
}

} // namespace route
