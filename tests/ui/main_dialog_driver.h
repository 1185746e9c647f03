// Helpers for driving the main window in tests: its box texts at a glance and acting on a modal
// window once it is up.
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

// Calls act with the next modal window other than the ones up now, once it is shown; gives up
// silently after the wait timeout. Returns at once: act runs inside the modal loop.
void WhenModalShown(std::function<void(QWidget *)> act);

} // namespace uitest
