// Acting on a modal window on USER32: a thread timer, which every modal loop of the thread runs,
// polls for a dialog window that was not up when the wait began.
#include "tests/ui/main_dialog_driver.h"

#include <algorithm>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dialog/win32/dialog_window.h"

namespace uitest {
namespace {

struct ModalWait
{
    std::function<void(platform::WindowHandle)> act;
    std::chrono::steady_clock::time_point deadline;
    std::chrono::milliseconds timeout;
    bool late = false;
    const ::testing::TestInfo *owner = nullptr;
    std::vector<HWND> before;
};

std::map<UINT_PTR, ModalWait> &Waits()
{
    static std::map<UINT_PTR, ModalWait> waits;
    return waits;
}

BOOL CALLBACK CollectDialog(HWND window, LPARAM dialogs)
{
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (lstrcmpW(name, L"#32770") == 0 && IsWindowVisible(window) && IsWindowEnabled(window))
        reinterpret_cast<std::vector<HWND> *>(dialogs)->push_back(window);
    return TRUE;
}

// The thread's shown, enabled dialogs: a modal one's owner is disabled while it is up.
std::vector<HWND> ShownDialogs()
{
    std::vector<HWND> dialogs;
    EnumThreadWindows(GetCurrentThreadId(), &CollectDialog, reinterpret_cast<LPARAM>(&dialogs));
    return dialogs;
}

void CALLBACK Poll(HWND, UINT, UINT_PTR timer, DWORD)
{
    auto found = Waits().find(timer);
    if (found == Waits().end())
        return;
    ModalWait &wait = found->second;
    if (::testing::UnitTest::GetInstance()->current_test_info() != wait.owner) {
        KillTimer(nullptr, timer);
        Waits().erase(found);
        return;
    }
    for (HWND dialog : ShownDialogs()) {
        if (std::find(wait.before.begin(), wait.before.end(), dialog) != wait.before.end())
            continue;
        KillTimer(nullptr, timer);
        ModalWait taken = std::move(wait);
        Waits().erase(found);
        if (taken.late)
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        else
            taken.act(platform::HandleOf(dialog));
        return;
    }
    if (!wait.late && std::chrono::steady_clock::now() > wait.deadline) {
        wait.late = true;
        ADD_FAILURE() << "no modal window was shown within " << wait.timeout.count() << " ms";
    }
}

} // namespace

void WhenModalShown(
    std::function<void(platform::WindowHandle)> act, std::chrono::milliseconds timeout)
{
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, &Poll);
    Waits()[timer] = ModalWait {std::move(act), std::chrono::steady_clock::now() + timeout, timeout,
        false, ::testing::UnitTest::GetInstance()->current_test_info(), ShownDialogs()};
}

} // namespace uitest
