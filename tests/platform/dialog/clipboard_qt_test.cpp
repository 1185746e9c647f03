// The read-only box and the keyboard's clipboard keys, on Qt's widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "tests/platform/dialog/dialog_test_support.h"
#include "tests/platform/dialog/qt_controls.h"
#include "tests/platform/dialog/test_dialog.h"

using namespace dialogtest;

TEST(WindowText, TheReadOnlyBoxCanBeSelectedAndCopiedByKeyboardButNotEdited)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.m_editReadOnly.SetWindowText(u"F9 9F \r\n40 04 ");
    QWidget *box = Control(dialog, kReadOnlyBox);
    box->setFocus();
    // Emptied first, so the text found at the end can only come from this test's Ctrl+C.
    QApplication::clipboard()->clear();

    // Typing and Backspace come before the copy, so an edit that got through would show in both
    // checks.
    QTest::keyClicks(box, QStringLiteral("xyz"));
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);

    EXPECT_EQ(Text(dialog, kReadOnlyBox), u"F9 9F \r\n40 04 ");
    // Qt's clipboard text has a bare "\n" where the box has "\r\n": 13 characters against 14.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("F9 9F \n40 04 "));
}
