// One cycle of the soak, as an operator and a server would run it: connect, log in, a heartbeat
// every 10 ms, a position, a flood of replies, the server's reset, and the reply box cleared for
// the next round. Every step is checked, so a cycle that goes wrong stops the soak at once.
#pragma once

#include <cstddef>
#include <functional>

class CBrelvaneDlg;

namespace testsupport {
class LoopbackServer;
}

namespace soak {

inline constexpr int kHeartbeatsPerCycle = 20;
inline constexpr std::size_t kReplyBytesPerCycle = 20000;

// Fills in the boxes a cycle needs; once per window.
void PrepareWindow(CBrelvaneDlg &dlg, const testsupport::LoopbackServer &server);

// Runs cycle number `cycle` (which picks the reply bytes); whileConnected runs once the server has
// accepted and before anything is sent, so figures can be taken at the same point of every cycle.
// Reports failures through GoogleTest; returns false when the cycle could not be completed.
bool RunCycle(CBrelvaneDlg &dlg, testsupport::LoopbackServer &server, std::size_t cycle,
    const std::function<void()> &whileConnected);

} // namespace soak
