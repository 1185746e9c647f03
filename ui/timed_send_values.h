// What the 定时发送 dialog reads from its boxes and what its status line says, apart from the
// window so that the rules are tested as a table.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace timedsend {

// Intervals in seconds with an optional decimal part ("30", "0.5", ".2"), from 0.1 s (short runs
// against a test server) to one day; timers count whole milliseconds.
inline constexpr unsigned kLeastIntervalMilliseconds = 100;
inline constexpr unsigned kMostIntervalMilliseconds = 86400000;

struct IntervalReading
{
    std::optional<unsigned> milliseconds; // none: the box is blank, nothing of that kind is sent
    bool refused = false; // not a number of seconds within the bounds
};

// Blank (or only spaces) is no interval; otherwise digits with at most one decimal point, spaces
// around them allowed, nothing else. The value is rounded to a millisecond before the bounds are
// checked.
IntervalReading ReadInterval(std::u16string_view text);

enum class RunState
{
    NotStarted,
    Running,
    WaitingToReconnect,
    Stopped,
};

struct RunStatus
{
    RunState state = RunState::NotStarted;
    std::u16string_view stopReason; // Stopped: why, when it was not the operator's 停止
    unsigned long long framesSent = 0;
    std::optional<double> secondsToNext; // Running: the next send; WaitingToReconnect: the attempt
    std::size_t routePoint = 0; // 1-based point last sent; 0 before the first
    std::size_t routePoints = 0; // 0: positions do not come from a route
    unsigned reconnects = 0;
};

// Two lines: the state, frames sent and the next send; then the route's point and reconnects.
std::u16string StatusText(const RunStatus &status);

} // namespace timedsend
