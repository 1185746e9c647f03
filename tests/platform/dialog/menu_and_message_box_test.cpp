// Message boxes (text, one OK, the application's title; modal) and the system menu's entries.
#include <gtest/gtest.h>

#include "platform/dialog/message_box.h"
#include "tests/platform/dialog/dialog_test_support.h"
#include "tests/platform/dialog/test_dialog.h"

using namespace dialogtest;

// Opens message boxes under a recorder, then drives the system menu by command number. The
// recorder is set up before the first box; its callback samples MessageBoxUp while each box is
// open, and both calls return IDOK without the test clicking anything. The menu test follows each
// command from the chosen entry into the dialog's m_sysCommands.
TEST(MessageBox, ShowsTheTextWithOneButtonAndTheApplicationTitleAndWaitsForIt)
{
    MessageBoxRecorder recorder;
    std::vector<bool> upWhileWaiting;
    recorder.OnShown(
        [&](const platform::ShownMessageBox &) { upWhileWaiting.push_back(MessageBoxUp()); });
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.MessageBox(u"请输入IP与端口"), platform::IDOK);
    EXPECT_EQ(platform::AfxMessageBox(u"Windows 套接字初始化失败。"), platform::IDOK);

    ASSERT_EQ(recorder.Shown().size(), 2u);
    for (const platform::ShownMessageBox &box : recorder.Shown()) {
        EXPECT_EQ(box.buttonCount, 1);
        // The application names no title: it is the program's name.
        EXPECT_EQ(Utf8(box.caption), "platform_dialog_tests");
    }
    EXPECT_EQ(recorder.Texts(),
        (std::vector<std::string> {"请输入IP与端口", "Windows 套接字初始化失败。"}));
    // One sample per box, each taken while it was open; the next check shows that none is left
    // once the calls have returned.
    EXPECT_EQ(upWhileWaiting, (std::vector<bool> {true, true}));
    EXPECT_FALSE(MessageBoxUp());
}

TEST(SystemMenu, AppendedEntriesComeLastAndSendTheirCommandAndItsCloseEntryEndsTheDialog)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    platform::CMenu *menu = dialog.GetSystemMenu(platform::FALSE);
    ASSERT_NE(menu, nullptr);
    // The window's own entries may differ by platform, so the new ones are found relative to this
    // count: with 1 before, the separator is at index 1 and the text entry at 2.
    const std::size_t before = SystemMenuTexts(dialog).size();
    EXPECT_GE(before, 1u); // the window's own 关闭
    menu->AppendMenu(platform::MF_SEPARATOR);
    menu->AppendMenu(platform::MF_STRING, 0x0010, u"关于(&A)...");

    const std::vector<std::u16string> texts = SystemMenuTexts(dialog);
    ASSERT_EQ(texts.size(), before + 2);
    EXPECT_EQ(texts[before], u"");
    EXPECT_EQ(Utf8(texts[before + 1]), "关于(&A)...");

    ChooseSystemMenuEntry(dialog, 0x0010);
    EXPECT_EQ(dialog.m_sysCommands, std::vector<platform::UINT> {0x0010});
    EXPECT_FALSE(Ended(dialog));

    ChooseSystemMenuEntry(dialog, platform::SC_CLOSE);
    // The list keeps growing, so the earlier command is still in front.
    EXPECT_EQ(dialog.m_sysCommands, (std::vector<platform::UINT> {0x0010, platform::SC_CLOSE}));
    EXPECT_TRUE(Ended(dialog));
    EXPECT_EQ(Result(dialog), platform::IDCANCEL);
}
