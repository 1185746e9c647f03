// The dialog manager's keys: Enter is OK and Escape is Cancel wherever the focus is, except that a
// box made for typing lines keeps Enter for a new line and a button with the focus is clicked by
// it; no button takes Enter away from the boxes.
#include <gtest/gtest.h>

#include "tests/platform/dialog/dialog_test_support.h"
#include "tests/platform/dialog/test_dialog.h"

using namespace dialogtest;

// Windows' multi-line edit box takes Enter and hands it to the dialog's default button, which this
// template, with no OK button, lacks; Qt's read-only box passes it to the dialog.
#ifdef _WIN32
constexpr bool kEnterInAReadOnlyBoxEnds = false;
#else
constexpr bool kEnterInAReadOnlyBoxEnds = true;
#endif

TEST(DialogKeys, EnterAndEscapeEndTheDialogUnlessTheFocusTakesEnter)
{
    struct Case
    {
        const char *name;
        int control;
        Key key;
        bool ends;
        int result;
        int clicks = 0;
    };
    const Case cases[] = {
        {"Enter in a one-line box", kLineBox, Key::Enter, true, platform::IDOK},
        {"keypad Enter in a one-line box", kLineBox, Key::KeypadEnter, true, platform::IDOK},
        {"Enter in the password box", kPasswordBox, Key::Enter, true, platform::IDOK},
        {"Enter in a read-only multi-line box", kReadOnlyBox, Key::Enter, kEnterInAReadOnlyBoxEnds,
            platform::IDOK},
        {"Enter on a button", kMappedButton, Key::Enter, false, 0, 1},
        {"Escape in a one-line box", kLineBox, Key::Escape, true, platform::IDCANCEL},
        {"Escape in the typing box", kTypingBox, Key::Escape, true, platform::IDCANCEL},
        {"Enter in the typing box", kTypingBox, Key::Enter, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestDialog dialog;
        ASSERT_TRUE(dialog.Create());
        PressKey(dialog, c.control, c.key);
        EXPECT_EQ(Ended(dialog), c.ends);
        if (c.ends) {
            EXPECT_EQ(Result(dialog), c.result);
        }
        EXPECT_EQ(dialog.m_clicks, c.clicks);
    }
}

TEST(DialogKeys, EnterInTheTypingBoxMakesALineBreakThatReadsAsCrLf)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    Type(dialog, kTypingBox, u"F9");
    Select(dialog, kTypingBox, 2, 2);
    PressKey(dialog, kTypingBox, Key::Enter);
    EXPECT_EQ(Text(dialog, kTypingBox), u"F9\r\n");
    EXPECT_FALSE(Ended(dialog));
}

TEST(DialogKeys, EnterEndsTheDialogWithTheBoxesReadBack)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    Type(dialog, kLineBox, u"typed");
    PressKey(dialog, kLineBox, Key::Enter);
    EXPECT_TRUE(Ended(dialog));
    EXPECT_EQ(dialog.m_strLine, u"typed");
}

TEST(DialogCommands, MappedButtonsRunTheirHandlerAndOthersDoNothing)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    Click(dialog, kMappedButton);
    Click(dialog, kMappedButton);
    Click(dialog, kUnmappedButton);
    EXPECT_EQ(dialog.m_clicks, 2);
    EXPECT_FALSE(Ended(dialog));
}

TEST(DialogCommands, TheCloseBoxIsASystemCommandThatEndsTheDialogAsCancel)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    PressCloseBox(dialog);
    EXPECT_EQ(dialog.m_sysCommands, std::vector<platform::UINT> {platform::SC_CLOSE});
    EXPECT_TRUE(Ended(dialog));
    EXPECT_EQ(Result(dialog), platform::IDCANCEL);
}
