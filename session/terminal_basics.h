// What the terminal's options, events and queues all speak of: its duration type, fractional
// seconds, and why a frame went out. Kept apart from the events so that a file needing only these
// does not parse Asio.
#pragma once

#include <chrono>

namespace session {

using Duration = std::chrono::steady_clock::duration;

// Fractional seconds as the terminal's duration type.
inline Duration Seconds(double seconds)
{
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
}

// Why a frame went out.
enum class FrameOrigin
{
    Login,
    Heartbeat,
    Position,
    HandBuilt,
    Upload, // a position kept while the link was down, sent after the next login
};

} // namespace session
