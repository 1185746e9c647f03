// A frame broken over lines with Qt's Shift+Enter (a line separator in the box) reads as its hex
// digits alone.
#include <gtest/gtest.h>

#include <QTest>

#include "protocol/frame.h"
#include "protocol/hex_text.h"
#include "res/resource.h"
#include "tests/platform/dialog/qt_controls.h"
#include "tests/ui/main_dialog_driver.h"
#include "ui/main_dialog.h"

using namespace dialogtest;
using namespace uitest;

TEST(TypedText, AFrameBrokenWithShiftEnterReadsAsTheBytesTyped)
{
    // F9 9F and fourteen zero bytes, then the right check for an empty key.
    std::vector<std::uint8_t> frame(16, 0x00);
    frame[0] = 0xF9;
    frame[1] = 0x9F;
    const protocol::FrameCheckValue check = protocol::FrameCheck(frame.data(), 16, {});
    frame.insert(frame.end(), check.begin(), check.end());
    std::u16string rest = protocol::HexDump(frame).substr(3); // after "F9 ", on one line
    std::erase_if(rest, [](char16_t c) { return c == u'\r' || c == u'\n'; });

    MessageBoxRecorder boxes;
    CBrelvaneDlg dlg;
    ASSERT_TRUE(dlg.Create());
    QWidget *box = Control(dlg, IDC_FRAME);
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("F9"));
    QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(box, QString::fromStdU16String(rest));
    Click(dlg, IDC_CUSTOM);

    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Texts().front();
    EXPECT_EQ(Utf8(Text(dlg, IDC_FRAME)), Utf8(protocol::HexDump(frame)));
}
