// Helpers for driving the main window in tests: its box texts at a glance and acting on a modal
// window once it is up.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/dialog/dialog_test_support.h"
#include "tests/support/loopback_server.h"

namespace uitest {

// Every box of the main window by id, with the Connect button's state.
struct WindowState
{
    std::map<int, std::u16string> texts;
    bool connectEnabled = false;
    bool operator==(const WindowState &) const = default;
};
WindowState Snapshot(platform::CDialogEx &dialog);

// A port number as the operator types it.
std::u16string PortText(unsigned port);

// Types 127.0.0.1 and the server's port into the window, presses 连接 and returns the connection
// the server accepted (null when none came).
std::unique_ptr<testsupport::LoopbackPeer> Connect(
    platform::CDialogEx &dialog, testsupport::LoopbackServer &server);

// Calls act with the next modal window other than the ones up now, once it is shown. Returns at
// once: act runs inside the modal loop. When none is shown within timeout the test fails, and a
// modal window that comes later is closed unacted on, so the test ends instead of hanging.
void WhenModalShown(std::function<void(platform::WindowHandle)> act,
    std::chrono::milliseconds timeout = dialogtest::kWaitTimeout);

} // namespace uitest
