// Helpers for driving the main window in tests: its box texts at a glance, the hex form of bytes as
// the window shows them, and acting on a modal window once it is up.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/platform/dialog/dialog_test_support.h"

class QWidget;

namespace uitest {

// Every box of the main window by id, with the Connect button's state.
struct WindowState
{
    std::map<int, std::u16string> texts;
    bool connectEnabled = false;
    bool operator==(const WindowState &) const = default;
};
WindowState Snapshot(platform::CDialogEx &dialog);

// "F9 9F ..." with "\r\n" after every 16th item, as the frame box shows bytes.
std::u16string Hex(const std::vector<std::uint8_t> &bytes);

// Calls act with the next modal window other than the ones up now, once it is shown; gives up
// silently after the wait timeout. Returns at once: act runs inside the modal loop.
void WhenModalShown(std::function<void(QWidget *)> act);

} // namespace uitest
