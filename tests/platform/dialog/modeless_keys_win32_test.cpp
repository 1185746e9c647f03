// A modeless dialog while a modal one runs the thread's loop (the main window and 定时发送, or a
// message box over them): the loop is the dialog manager's own, which passes only its own dialog's
// keys through the dialog manager. The modeless dialog's Tab, Enter and Escape must work all the
// same, as they would if it were the modal one.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

#include "platform/dialog/win32/dialog_window.h"
#include "tests/platform/dialog/dialog_test_support.h"
#include "tests/platform/dialog/test_dialog.h"

using namespace dialogtest;

namespace {

// The steps run one per tick of a thread timer, inside the modal dialog's loop; once they are
// done the modal dialog ends.
std::deque<std::function<void()>> *t_steps = nullptr;
TestDialog *t_owner = nullptr;

void CALLBACK RunNextStep(HWND, UINT, UINT_PTR timer, DWORD)
{
    if (t_steps->empty()) {
        KillTimer(nullptr, timer);
        t_owner->EndDialog(IDOK);
        return;
    }
    const std::function<void()> step = std::move(t_steps->front());
    t_steps->pop_front();
    step();
}

HWND Hwnd(platform::CWnd &window)
{
    return platform::HwndOf(window.GetSafeHwnd());
}

// The focus put on a control as Tab would put it, so that activating the dialog keeps it there.
void FocusOn(platform::CDialogEx &dialog, int id)
{
    SendMessageW(
        Hwnd(dialog), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Hwnd(*dialog.GetDlgItem(id))), TRUE);
}

// A key as the keyboard gives it to the window with the focus; the modal loop takes it.
void PostKey(UINT virtualKey)
{
    PostMessageW(GetFocus(), WM_KEYDOWN, virtualKey, 1);
    PostMessageW(GetFocus(), WM_KEYUP, virtualKey, static_cast<LPARAM>(0xC0000001));
}

} // namespace

TEST(ModelessDialogKeys, TabEnterAndEscapeWorkWhileAModalDialogRunsTheLoop)
{
    TestDialog owner;
    TestDialog tabbed, entered, escaped;
    HWND focusBeforeTab = nullptr;
    HWND expectedAfterTab = nullptr;
    HWND focusAfterTab = nullptr;
    bool tabbedHadFocus = false;
    bool tabbedStillOpen = false;
    bool enteredHadFocus = false;
    bool escapedHadFocus = false;
    std::deque<std::function<void()>> steps {
        [] {}, // the modal dialog is shown and active first
        [&] {
            ASSERT_TRUE(tabbed.Create(&owner));
            FocusOn(tabbed, kLineBox);
        },
        [&] {
            // Where the focus is once the dialog is active, which the dialog manager may have
            // moved on activating it.
            focusBeforeTab = GetFocus();
            tabbedHadFocus = IsChild(Hwnd(tabbed), focusBeforeTab);
            expectedAfterTab = GetNextDlgTabItem(Hwnd(tabbed), focusBeforeTab, FALSE);
            PostKey(VK_TAB);
        },
        [&] {
            focusAfterTab = GetFocus();
            tabbedStillOpen = !Ended(tabbed);
            ASSERT_TRUE(entered.Create(&owner));
            FocusOn(entered, kLineBox);
        },
        [&] {
            enteredHadFocus = IsChild(Hwnd(entered), GetFocus());
            PostKey(VK_RETURN);
        },
        [&] {
            ASSERT_TRUE(escaped.Create(&owner));
            FocusOn(escaped, kLineBox);
        },
        [&] {
            escapedHadFocus = IsChild(Hwnd(escaped), GetFocus());
            PostKey(VK_ESCAPE);
        },
        [] {}, // lets the last key land
    };
    t_steps = &steps;
    t_owner = &owner;
    SetTimer(nullptr, 0, 20, &RunNextStep);
    EXPECT_EQ(owner.DoModal(), IDOK);
    t_steps = nullptr;
    t_owner = nullptr;

    EXPECT_TRUE(tabbedHadFocus);
    ASSERT_NE(expectedAfterTab, nullptr);
    EXPECT_NE(expectedAfterTab, focusBeforeTab);
    EXPECT_EQ(focusAfterTab, expectedAfterTab);
    EXPECT_TRUE(tabbedStillOpen); // Tab ends nothing
    EXPECT_TRUE(enteredHadFocus);
    ASSERT_TRUE(Ended(entered));
    EXPECT_EQ(Result(entered), IDOK);
    EXPECT_TRUE(escapedHadFocus);
    ASSERT_TRUE(Ended(escaped));
    EXPECT_EQ(Result(escaped), IDCANCEL);
}
