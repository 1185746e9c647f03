// What the operator types reaches the frames as typed: a frame broken over lines with any Enter
// reads as its hex digits alone, and a key the current encoding cannot hold is refused instead of
// being hashed as question marks.
#include <gtest/gtest.h>

#include <QTest>

#include "protocol/frame.h"
#include "protocol/hex_text.h"
#include "protocol/key_text.h"
#include "res/resource.h"
#include "tests/platform/runtime/utf8_thread_locale.h"
#include "tests/support/loopback_server.h"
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

TEST(TypedText, AKeyTheEncodingCannotHoldIsRefusedAndNothingIsSent)
{
    testutil::AsciiThreadLocale ascii;
    MessageBoxRecorder boxes;
    testsupport::LoopbackServer server;
    CBrelvaneDlg dlg;
    ASSERT_TRUE(dlg.Create());
    Type(dlg, IDC_HOST, QStringLiteral("127.0.0.1"));
    Type(dlg, IDC_PORT, QString::number(server.Port()));
    Click(dlg, IDC_CONNECT);
    auto peer = server.Accept();
    ASSERT_NE(peer, nullptr);

    Type(dlg, IDC_IMEI, QStringLiteral("860000000000001"));
    dlg.GetDlgItem(IDC_PSK)->SetWindowText(u"密钥"); // pasted: QTest types ASCII only
    Type(dlg, IDC_FRAME,
        QStringLiteral("F9 9F 03 00 08 00 00 00 00 00 00 00 00 00 00 00 "
                       "40 04 00 00 00 00 00 00 01 02 03 04"));
    Type(dlg, IDC_LONLAT, QStringLiteral("116.4,39.9"));
    const WindowState before = Snapshot(dlg);
    for (const int button : {IDC_LOGIN, IDC_HEARTBEAT, IDC_LOCATE, IDC_CUSTOM}) {
        SCOPED_TRACE(button);
        Click(dlg, button);
        EXPECT_TRUE(Snapshot(dlg) == before);
    }
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>(4, Utf8(protocol::kKeyUnencodableText)));

    // The first bytes the server sees are the heartbeat sent once the key can be encoded.
    Type(dlg, IDC_PSK, QStringLiteral("key"));
    Click(dlg, IDC_HEARTBEAT);
    ASSERT_TRUE(peer->WaitForBytes(28));
    EXPECT_EQ(Utf8(protocol::HexDump(peer->Received())), Utf8(Text(dlg, IDC_FRAME)));
}

TEST(TypedText, AKeyTheEncodingHoldsBuildsItsFrame)
{
    testutil::Utf8ThreadLocale utf8;
    MessageBoxRecorder boxes;
    CBrelvaneDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.GetDlgItem(IDC_PSK)->SetWindowText(u"密钥"); // pasted: QTest types ASCII only
    Click(dlg, IDC_HEARTBEAT);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(Text(dlg, IDC_FRAME).substr(0, 6), u"F9 9F ");
}
