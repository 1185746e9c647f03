// Window text: what is written into a box reads back exactly, "\r\n" line breaks included, and data
// exchange moves texts both ways.
#include <gtest/gtest.h>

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

    Type(dialog, kLineBox, u"from the box");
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
    dialog.m_editReadOnly.SetWindowText(u"F9 9F 01 00 \r\n");
    Select(dialog, kReadOnlyBox, 0, 5);

    dialog.m_editReadOnly.AppendText(u"AA BB \r\n");
    EXPECT_EQ(SelectedText(dialog, kReadOnlyBox), u"F9 9F");
}

// The operator's view stays where they scrolled it, except that a view at the bottom follows the
// new text, as a terminal's does; a selection survives either way.
TEST(WindowText, AppendingKeepsTheOperatorsViewButFollowsTheTailFromTheBottom)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    const auto scroll = [&dialog] { return VerticalScroll(dialog, kReadOnlyBox); };
    // Forty lines in four appends: an append into a visible box costs Windows' edit box tens of
    // milliseconds under wine.
    const auto appendLines = [&dialog](const char16_t *line) {
        std::u16string block;
        for (int i = 0; i < 10; ++i)
            block += line;
        for (int i = 0; i < 4; ++i)
            dialog.m_editReadOnly.AppendText(block);
        ProcessEvents();
    };

    // An empty box is at its bottom.
    appendLines(u"00 01 02 03 \r\n");
    EXPECT_GT(scroll().maximum, 0);
    EXPECT_EQ(scroll().value, scroll().maximum);

    Select(dialog, kReadOnlyBox, 0, 5);
    ScrollTo(dialog, kReadOnlyBox, 0);
    appendLines(u"04 05 06 07 \r\n");
    EXPECT_EQ(scroll().value, 0);

    ScrollTo(dialog, kReadOnlyBox, scroll().maximum / 2);
    const int middle = scroll().value;
    appendLines(u"08 09 0A 0B \r\n");
    EXPECT_EQ(scroll().value, middle);

    // Ctrl+End moves the caret to the end (ending the selection) and the view to the bottom.
    PressCtrlEnd(dialog, kReadOnlyBox);
    const int bottom = scroll().value;
    EXPECT_EQ(bottom, scroll().maximum);
    appendLines(u"0C 0D 0E 0F \r\n");
    EXPECT_GT(scroll().value, bottom);
    EXPECT_EQ(scroll().value, scroll().maximum);

    // Scrolled to the bottom by hand, with a selection: both survive, the view following.
    Select(dialog, kReadOnlyBox, 0, 5);
    ScrollTo(dialog, kReadOnlyBox, scroll().maximum);
    appendLines(u"10 11 12 13 \r\n");
    EXPECT_EQ(scroll().value, scroll().maximum);
    EXPECT_EQ(SelectedText(dialog, kReadOnlyBox), u"00 01");
}

// Windows' edit boxes stop at 30,000 characters unless told otherwise, silently.
TEST(WindowText, AppendsPastThirtyThousandCharactersAreKept)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    const std::u16string line = u"00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \r\n";
    std::u16string expected;
    for (int i = 0; i < 1000; ++i) // 50,000 characters
        expected += line;
    dialog.m_editReadOnly.AppendText(expected);
    dialog.m_editReadOnly.AppendText(line);
    expected += line;
    EXPECT_EQ(Text(dialog, kReadOnlyBox).size(), expected.size());
}
