// Templates become windows: dialog units from the dialog font, controls in template (tab) order,
// the styles each control asks for, and places that stay put when the window is resized.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "platform/dialog/qt/dialog_font.h"
#include "platform/dialog/qt/qt_widget.h"
#include "tests/platform/dialog/dialog_test_support.h"
#include "tests/platform/dialog/qt_controls.h"
#include "tests/platform/dialog/test_dialog.h"

using namespace dialogtest;
using platform::DialogBaseUnits;
using platform::DialogRect;
using platform::MapDialogRect;

// Tests the unit arithmetic by itself with fixed base units, then compares live widgets with the
// template they were built from. Each live test creates its own TestDialog, so none relies on
// state left by another. The placement test gets its expected pixels from MapDialogRect too, so it
// means something only while the arithmetic test passes.
TEST(DialogUnits, ScaleByQuarterWidthAndEighthHeightRounded)
{
    struct Case
    {
        DialogRect rect;
        DialogBaseUnits units;
        DialogRect pixels;
    };
    // Horizontal values are multiplied by cx / 4 and vertical ones by cy / 8: in the second row
    // 316 * 7 / 4 = 553 and 186 * 15 / 8 = 348.75. The first row is one whole base unit each way,
    // 4 by 8 giving 6 by 12.
    const Case cases[] = {
        {{0, 0, 4, 8}, {6, 12}, {0, 0, 6, 12}},
        {{316, 186, 0, 0}, {7, 15}, {553, 349, 0, 0}}, // 553.0, 348.75 -> 349
        {{7, 9, 29, 8}, {7, 15}, {12, 17, 51, 15}}, // 12.25, 16.875, 50.75
        {{2, 4, 1, 1}, {6, 12}, {3, 6, 2, 2}}, // 3.0, 6.0, 1.5 -> 2 (half rounds up)
        {{259, 136, 50, 14}, {8, 16}, {518, 272, 100, 28}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.rect.x << "," << c.rect.y << " " << c.units.cx << "x" << c.units.cy);
        EXPECT_EQ(MapDialogRect(c.rect, c.units), c.pixels);
    }
}

// Checks only how the sizes relate, because the exact pixels depend on the fonts installed on the
// machine.
TEST(DialogUnits, BaseUnitsFollowTheFontSize)
{
    const DialogBaseUnits small
        = platform::BaseUnitsOfFont(platform::DialogFont(u"MS Shell Dlg", 9));
    const DialogBaseUnits large
        = platform::BaseUnitsOfFont(platform::DialogFont(u"MS Shell Dlg", 18));
    EXPECT_GT(small.cx, 0);
    EXPECT_GT(small.cy, small.cx);
    EXPECT_GT(large.cx, small.cx);
    EXPECT_GT(large.cy, small.cy);
}

TEST(DialogLayout, ControlsArePlacedFromTheDialogFontsUnits)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    // Taken from the font the dialog really uses, so the expected places hold whichever font was
    // loaded.
    const DialogBaseUnits units = platform::BaseUnitsOfFont(platform::QtWidget(dialog)->font());
    for (const platform::ControlTemplate &control : kTestDialogTemplate.controls) {
        // Control looks widgets up by id, so entries with a negative id are left out.
        if (control.id < 0)
            continue;
        SCOPED_TRACE(control.id);
        EXPECT_EQ(Control(dialog, control.id)->geometry(),
            platform::ToQRect(MapDialogRect(control.rect, units)));
    }
    // size() does not count the window frame, so the template's cx and cy are the inner area.
    EXPECT_EQ(platform::QtWidget(dialog)->size(),
        platform::ToQRect(
            MapDialogRect({0, 0, kTestDialogTemplate.cx, kTestDialogTemplate.cy}, units))
            .size());
}

TEST(DialogLayout, ResizingKeepsEveryControlInPlace)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    QWidget *window = platform::QtWidget(dialog);
    std::vector<QRect> before;
    for (QWidget *child : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        before.push_back(child->geometry());

    // Grows the window, then shrinks it below its first size, so a child that followed either
    // change would show up: a width of 400 goes to 800, then to 266. Events are processed after
    // each step so that the resize takes effect before the next.
    window->resize(window->width() * 2, window->height() + 100);
    QCoreApplication::processEvents();
    window->resize(window->width() / 3, window->height() / 3);
    QCoreApplication::processEvents();

    std::vector<QRect> after;
    for (QWidget *child : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        after.push_back(child->geometry());
    EXPECT_EQ(before, after);
}

TEST(DialogLayout, TabVisitsTheTabStopsInTemplateOrderAndStartsAtTheFirst)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    platform::QtWidget(dialog)->activateWindow();
    // Activation can take a few rounds of the event loop. The test stops here if it fails, because
    // without an active window focusWidget() is null and the loop below would have nothing to send
    // Tab to.
    ASSERT_TRUE(WaitUntil([&] { return Control(dialog, kMappedButton)->hasFocus(); }));

    // Tab out of every control, the multi-line boxes included, back round to the first.
    const int order[]
        = {kUnmappedButton, kLineBox, kPasswordBox, kTypingBox, kReadOnlyBox, kMappedButton};
    for (const int next : order) {
        // The focus widget is asked for anew each time, so every Tab starts from where the last
        // one landed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), Control(dialog, next))
            << "expected control " << next;
    }
}

TEST(DialogLayout, ControlsCarryTheirTemplateStyles)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(
        qobject_cast<QLineEdit *>(Control(dialog, kPasswordBox))->echoMode(), QLineEdit::Password);
    // The plain box is checked as well, to show that hidden text comes from the password box's own
    // style and is not given to every line edit.
    EXPECT_EQ(qobject_cast<QLineEdit *>(Control(dialog, kLineBox))->echoMode(), QLineEdit::Normal);

    auto *readOnly = qobject_cast<QPlainTextEdit *>(Control(dialog, kReadOnlyBox));
    EXPECT_TRUE(readOnly->isReadOnly());
    EXPECT_EQ(readOnly->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(readOnly->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_FALSE(qobject_cast<QPlainTextEdit *>(Control(dialog, kTypingBox))->isReadOnly());

    for (const int id : {kMappedButton, kUnmappedButton}) {
        auto *button = qobject_cast<QPushButton *>(Control(dialog, id));
        // Qt turns autoDefault on for push buttons inside a QDialog; left on, a button could be
        // clicked by an Enter pressed in a box.
        EXPECT_FALSE(button->autoDefault());
        EXPECT_FALSE(button->isDefault());
    }
    EXPECT_EQ(platform::QtWidget(dialog)->windowTitle(), QStringLiteral("测试"));
}
