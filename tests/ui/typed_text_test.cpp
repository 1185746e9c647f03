// What the operator types reaches the frames as typed: a key the current encoding cannot hold is
// refused instead of being hashed as question marks, and one it holds builds its frame.
#include <gtest/gtest.h>

#include "protocol/hex_text.h"
#include "protocol/key_text.h"
#include "res/resource.h"
#include "tests/support/ansi_encoding.h"
#include "tests/support/loopback_server.h"
#include "tests/ui/main_dialog_driver.h"
#include "ui/main_dialog.h"

using namespace dialogtest;
using namespace uitest;
using testsupport::AnsiEncoding;

TEST(TypedText, AKeyTheEncodingCannotHoldIsRefusedAndNothingIsSent)
{
    const struct
    {
        AnsiEncoding encoding;
        const char16_t *key;
    } rows[] = {
        {AnsiEncoding::Ascii, u"密钥"}, {AnsiEncoding::Latin1, u"密钥"},
        {AnsiEncoding::Gbk, u"한국"}, // GBK has no Hangul
    };
    const int ran = testsupport::ForEachRowInItsEncoding(rows, [](const auto &row) {
        SCOPED_TRACE(testsupport::EncodingName(row.encoding));
        MessageBoxRecorder boxes;
        testsupport::LoopbackServer server;
        CBrelvaneDlg dlg;
        ASSERT_TRUE(dlg.Create());
        auto peer = Connect(dlg, server);
        ASSERT_NE(peer, nullptr);

        Type(dlg, IDC_IMEI, u"860000000000001");
        dlg.GetDlgItem(IDC_PSK)->SetWindowText(row.key); // pasted: QTest types ASCII only
        Type(dlg, IDC_FRAME,
            u"F9 9F 03 00 08 00 00 00 00 00 00 00 00 00 00 00 "
            u"40 04 00 00 00 00 00 00 01 02 03 04");
        Type(dlg, IDC_LONLAT, u"116.4,39.9");
        const WindowState before = Snapshot(dlg);
        for (const int button : {IDC_LOGIN, IDC_HEARTBEAT, IDC_LOCATE, IDC_CUSTOM}) {
            SCOPED_TRACE(button);
            Click(dlg, button);
            EXPECT_TRUE(Snapshot(dlg) == before);
        }
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>(4, Utf8(protocol::kKeyUnencodableText)));

        // The first bytes the server sees are the heartbeat sent once the key can be encoded.
        Type(dlg, IDC_PSK, u"key");
        Click(dlg, IDC_HEARTBEAT);
        ASSERT_TRUE(peer->WaitForBytes(28));
        EXPECT_EQ(Utf8(protocol::HexDump(peer->Received())), Utf8(Text(dlg, IDC_FRAME)));
    });
    if (ran == 0)
        GTEST_SKIP() << "no row's encoding is available here";
}

TEST(TypedText, AKeyTheEncodingHoldsBuildsItsFrame)
{
    const struct
    {
        AnsiEncoding encoding;
        const char16_t *key;
    } rows[] = {
        {AnsiEncoding::Utf8, u"密钥"},
        {AnsiEncoding::Gbk, u"密钥"},
        {AnsiEncoding::Latin1, u"clé"},
    };
    const int ran = testsupport::ForEachRowInItsEncoding(rows, [](const auto &row) {
        SCOPED_TRACE(testsupport::EncodingName(row.encoding));
        MessageBoxRecorder boxes;
        CBrelvaneDlg dlg;
        ASSERT_TRUE(dlg.Create());
        dlg.GetDlgItem(IDC_PSK)->SetWindowText(row.key); // pasted: QTest types ASCII only
        Click(dlg, IDC_HEARTBEAT);
        EXPECT_TRUE(boxes.Shown().empty());
        EXPECT_EQ(Text(dlg, IDC_FRAME).substr(0, 6), u"F9 9F ");
    });
    if (ran == 0)
        GTEST_SKIP() << "no row's encoding is available here";
}
