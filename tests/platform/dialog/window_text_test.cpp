// Window text: what is written into a box reads back exactly, "\r\n" line breaks included, and data
// exchange moves texts both ways.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include "tests/platform/dialog/dialog_test_support.h"
#include "tests/platform/dialog/test_dialog.h"

using namespace dialogtest;

TEST(WindowText, MultiLineBoxesReadBackWhatWasWritten)
{
    const std::u16string texts[] = {
        u"",
        u"F9 9F 03 00 ",
        u"F9 9F \r\n40 04 ",
        u"01 02 \r\n",
        u"\r\n\r\n",
        u"line\r\n\r\nafter an empty line\r\n",
        u"中文\t制表符\u00A0不换行空格",
    };
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    for (const int box : {kTypingBox, kReadOnlyBox}) {
        for (const std::u16string &text : texts) {
            SCOPED_TRACE(Utf8(text));
            dialog.GetDlgItem(box)->SetWindowText(text);
            EXPECT_EQ(Text(dialog, box), text);
        }
    }
}

TEST(WindowText, OneLineBoxesAndDataExchange)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.m_strLine = u"从成员到框";
    dialog.UpdateData(platform::FALSE);
    EXPECT_EQ(Text(dialog, kLineBox), u"从成员到框");

    Type(dialog, kLineBox, QStringLiteral("from the box"));
    dialog.UpdateData(platform::TRUE);
    EXPECT_EQ(dialog.m_strLine, u"from the box");
}

TEST(WindowText, AppendingGivesWhatTakingAppendingAndSettingWould)
{
    const std::u16string blocks[]
        = {u"00 01 \r\n", u"", u"10 11 12 13 \r\n\r\n", u"AA ", u"BB \r\n"};
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.m_editReadOnly.SetWindowText(u"earlier\r\n");
    std::u16string expected = u"earlier\r\n";
    for (const std::u16string &block : blocks) {
        dialog.m_editReadOnly.AppendText(block);
        expected += block;
        EXPECT_EQ(dialog.m_editReadOnly.GetWindowText(), expected);
    }
}

TEST(WindowText, AppendingLeavesTheOperatorsSelectionAlone)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    auto *box = qobject_cast<QPlainTextEdit *>(Control(dialog, kReadOnlyBox));
    dialog.m_editReadOnly.SetWindowText(u"F9 9F 01 00 \r\n");
    QTextCursor selection = box->textCursor();
    selection.setPosition(0);
    selection.setPosition(5, QTextCursor::KeepAnchor);
    box->setTextCursor(selection);

    dialog.m_editReadOnly.AppendText(u"AA BB \r\n");
    EXPECT_EQ(box->textCursor().selectedText(), QStringLiteral("F9 9F"));
}

// The operator's view stays where they scrolled it, except that a view at the bottom follows the
// new text, as a terminal's does; a selection survives either way.
TEST(WindowText, AppendingKeepsTheOperatorsViewButFollowsTheTailFromTheBottom)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    auto *box = qobject_cast<QPlainTextEdit *>(Control(dialog, kReadOnlyBox));
    QScrollBar *bar = box->verticalScrollBar();
    const auto appendLines = [&dialog](const char16_t *line) {
        for (int i = 0; i < 200; ++i)
            dialog.m_editReadOnly.AppendText(line);
        QCoreApplication::processEvents();
    };

    // An empty box is at its bottom.
    appendLines(u"00 01 02 03 \r\n");
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    QTextCursor selection = box->textCursor();
    selection.setPosition(0);
    selection.setPosition(5, QTextCursor::KeepAnchor);
    box->setTextCursor(selection);

    bar->setValue(0);
    appendLines(u"04 05 06 07 \r\n");
    EXPECT_EQ(bar->value(), 0);

    bar->setValue(bar->maximum() / 2);
    const int middle = bar->value();
    appendLines(u"08 09 0A 0B \r\n");
    EXPECT_EQ(bar->value(), middle);

    // Ctrl+End moves the caret to the end (ending the selection) and the view to the bottom.
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    const int bottom = bar->value();
    EXPECT_EQ(bottom, bar->maximum());
    appendLines(u"0C 0D 0E 0F \r\n");
    EXPECT_GT(bar->value(), bottom);
    EXPECT_EQ(bar->value(), bar->maximum());

    // Scrolled to the bottom by hand, with a selection: both survive, the view following.
    box->setTextCursor(selection);
    bar->setValue(bar->maximum());
    appendLines(u"10 11 12 13 \r\n");
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(box->textCursor().selectedText(), QStringLiteral("00 01"));
}

TEST(WindowText, TheReadOnlyBoxCanBeSelectedAndCopiedByKeyboardButNotEdited)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.m_editReadOnly.SetWindowText(u"F9 9F \r\n40 04 ");
    QWidget *box = Control(dialog, kReadOnlyBox);
    box->setFocus();
    QApplication::clipboard()->clear();

    QTest::keyClicks(box, QStringLiteral("xyz"));
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);

    EXPECT_EQ(Text(dialog, kReadOnlyBox), u"F9 9F \r\n40 04 ");
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("F9 9F \n40 04 "));
}
