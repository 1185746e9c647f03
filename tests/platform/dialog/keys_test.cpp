// The dialog manager's keys: Enter is OK and Escape is Cancel wherever the focus is, except that a
// box made for typing lines keeps Enter for a new line and a button with the focus is clicked by
// it; no button takes Enter away from the boxes.
#include <gtest/gtest.h>

#include <QTest>

#include "platform/dialog/qt/qt_widget.h"
#include "tests/platform/dialog/dialog_test_support.h"
#include "tests/platform/dialog/test_dialog.h"

using namespace dialogtest;

TEST(DialogKeys, EnterAndEscapeEndTheDialogUnlessTheFocusTakesEnter)
{
    struct Case
    {
        const char *name;
        int control;
        Qt::Key key;
        bool ends;
        int result;
        int clicks = 0;
    };
    const Case cases[] = {
        {"Enter in a one-line box", kLineBox, Qt::Key_Return, true, platform::IDOK},
        {"keypad Enter in a one-line box", kLineBox, Qt::Key_Enter, true, platform::IDOK},
        {"Enter in the password box", kPasswordBox, Qt::Key_Return, true, platform::IDOK},
        {"Enter in a read-only multi-line box", kReadOnlyBox, Qt::Key_Return, true, platform::IDOK},
        {"Enter on a button", kMappedButton, Qt::Key_Return, false, 0, 1},
        {"Escape in a one-line box", kLineBox, Qt::Key_Escape, true, platform::IDCANCEL},
        {"Escape in the typing box", kTypingBox, Qt::Key_Escape, true, platform::IDCANCEL},
        {"Enter in the typing box", kTypingBox, Qt::Key_Return, false, 0},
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

// Qt puts a line separator (U+2028) into the box for Shift+Enter; read back, every line break is
// "\r\n", or the hex reader would count the separator's bytes as digits.
TEST(DialogKeys, EveryEnterInTheTypingBoxMakesALineBreakThatReadsAsCrLf)
{
    const struct
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier},
        {"Shift+Enter", Qt::Key_Return, Qt::ShiftModifier},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
        {"Shift+keypad Enter", Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestDialog dialog;
        ASSERT_TRUE(dialog.Create());
        Type(dialog, kTypingBox, QStringLiteral("F9"));
        QTest::keyClick(Control(dialog, kTypingBox), c.key, c.modifiers);
        QTest::keyClicks(Control(dialog, kTypingBox), QStringLiteral("9F"));
        EXPECT_EQ(Text(dialog, kTypingBox), u"F9\r\n9F");
        EXPECT_FALSE(Ended(dialog));
    }
}

TEST(DialogKeys, EnterEndsTheDialogWithTheBoxesReadBack)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    Type(dialog, kLineBox, QStringLiteral("typed"));
    QTest::keyClick(Control(dialog, kLineBox), Qt::Key_Return);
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
    platform::QtWidget(dialog)->close();
    EXPECT_EQ(dialog.m_sysCommands, std::vector<platform::UINT> {platform::SC_CLOSE});
    EXPECT_TRUE(Ended(dialog));
    EXPECT_EQ(Result(dialog), platform::IDCANCEL);
}
