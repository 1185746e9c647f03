// Control calls from another thread: they return at once whatever the window thread is doing, land
// on the window thread in the order they were made, and are harmless once the dialog is gone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "tests/platform/dialog/dialog_test_support.h"
#include "tests/platform/dialog/test_dialog.h"

using namespace dialogtest;

TEST(ControlThreads, CallsFromAWorkerNeverWaitForTheWindowThreadAndLandInOrder)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    std::u16string expected;
    for (int i = 0; i < 100; ++i)
        expected += u"block " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u"\r\n";

    // The window thread processes nothing until the worker is done: had any call waited for it,
    // the join would never return.
    std::thread worker([&dialog] {
        dialog.m_editReadOnly.SetWindowText(u"");
        for (int i = 0; i < 100; ++i) {
            dialog.m_editReadOnly.AppendText(
                u"block " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u"\r\n");
            dialog.GetDlgItem(kMappedButton)
                ->EnableWindow(i % 2 == 0 ? platform::TRUE : platform::FALSE);
        }
    });
    worker.join();

    ASSERT_TRUE(WaitUntil([&] { return dialog.m_editReadOnly.GetWindowText() == expected; }));
    EXPECT_FALSE(dialog.GetDlgItem(kMappedButton)->IsWindowEnabled()); // the last call, i = 99
}

TEST(ControlThreads, ADirectCallTakesEffectAfterTheQueuedOnesBeforeIt)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    std::thread worker(
        [&dialog] { dialog.m_editReadOnly.AppendText(u"received before the clear\r\n"); });
    worker.join();
    dialog.m_editReadOnly.SetWindowText(u"");
    ProcessEvents();
    EXPECT_EQ(dialog.m_editReadOnly.GetWindowText(), u"");
}

TEST(ControlThreads, CallsStillQueuedWhenTheDialogIsDestroyedAreDroppedUnrun)
{
    auto dialog = std::make_unique<TestDialog>();
    ASSERT_TRUE(dialog->Create());
    std::thread worker([&dialog] {
        for (int i = 0; i < 100; ++i)
            dialog->m_editReadOnly.AppendText(u"late\r\n");
    });
    worker.join();
    dialog->EndDialog(platform::IDCANCEL);
    dialog.reset();
    ProcessEvents(); // the wake-ups left find nothing to run on controls that are gone
}
