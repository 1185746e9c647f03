// Enter with Qt's modifiers in the box made for typing lines.
#include <gtest/gtest.h>

#include <QTest>

#include "tests/platform/dialog/dialog_test_support.h"
#include "tests/platform/dialog/qt_controls.h"
#include "tests/platform/dialog/test_dialog.h"

using namespace dialogtest;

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
        Type(dialog, kTypingBox, u"F9");
        QTest::keyClick(Control(dialog, kTypingBox), c.key, c.modifiers);
        QTest::keyClicks(Control(dialog, kTypingBox), QStringLiteral("9F"));
        EXPECT_EQ(Text(dialog, kTypingBox), u"F9\r\n9F");
        EXPECT_FALSE(Ended(dialog));
    }
}
