// The operator's side of the hostile-server tests: connecting the window to a server, timing a
// click, the heartbeat frame the window shows, closing the window with a bound on how long that may
// take, and the run length the suites share.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBrelvaneDlg;

namespace hostile {

// How long floods and trickles last: BRELVANE_HOSTILE_SECONDS, or three seconds for CI.
std::chrono::milliseconds RunLength();

// A run by hand: BRELVANE_HOSTILE_SECONDS is set. Such runs also take the slow roads the short
// ones cut.
bool LongRun();

// A whole number of seconds from the environment, or fallback when unset or unreadable.
long SecondsFromEnvironment(const char *name, long fallback);

// Types 127.0.0.1 and port into the window and clicks 连接.
void ConnectWindow(CBrelvaneDlg &dlg, std::uint16_t port);

// How long a click kept the window thread.
std::chrono::milliseconds TimedClick(CBrelvaneDlg &dlg, int id);

// The frame 心跳 sends with an empty pre-shared key.
std::vector<std::uint8_t> HeartbeatFrame();

// Presses Escape, as the operator closes the window, and destroys it; the process is ended with a
// message if destroying it takes longer than a few seconds. Returns whether the window ended.
bool CloseWindow(std::unique_ptr<CBrelvaneDlg> &dlg);
// Destroys a window, ended or not, under the same bound.
void DestroyWindow(std::unique_ptr<CBrelvaneDlg> &dlg);

// "" when shown equals sent; otherwise the sizes and the first offset where they differ. With
// prefixOnly, shown may stop early.
std::string Mismatch(
    const std::vector<std::uint8_t> &shown, const std::vector<std::uint8_t> &sent, bool prefixOnly);

// One figure line for the test log, so that CTest's log carries the measurements.
void Report(const std::string &line);

} // namespace hostile
