// The main window without a server: the frames it shows, its refusals, the buttons that change
// nothing or only the reply box, its keys, and the About box from its system menu.
#include <gtest/gtest.h>

#include <algorithm>

#include "protocol/frame.h"
#include "protocol/hex_text.h"
#include "res/resource.h"
#include "tests/support/loopback_server.h"
#include "tests/ui/main_dialog_driver.h"
#include "ui/main_dialog.h"

using namespace dialogtest;
using namespace uitest;

// Creates a fresh dialog for each case, works it by control id and reads the outcome back from its
// boxes. Where a press must change nothing, a Snapshot taken just before it is compared with one
// taken after. Tests that check message boxes declare the recorder ahead of the dialog, so it
// outlives the window it listens to.
TEST(MainDialog, HeartbeatWithoutAConnectionShowsTheTwoLineFrame)
{
    MessageBoxRecorder boxes;
    CBrelvaneDlg dlg;
    ASSERT_TRUE(dlg.Create());
    Click(dlg, IDC_HEARTBEAT);

    // With no key the check covers 32 zero bytes.
    const std::uint8_t header[] = {0xF9, 0x9F, 0x03, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::uint8_t body[] = {0x40, 0x04, 0, 0, 0, 0, 0, 0};
    // The check is taken over header and body joined, 16 + 8 = 24 bytes, and its own 4 bytes then
    // follow them.
    std::vector<std::uint8_t> checked(std::begin(header), std::end(header));
    checked.insert(checked.end(), std::begin(body), std::end(body));
    const protocol::FrameCheckValue check
        = protocol::FrameCheck(checked.data(), checked.size(), {});

    // A line holds sixteen bytes, each followed by a space. The body fills only eight places of
    // the second line, so the check's dump can be appended without a break.
    std::u16string expected
        = u"F9 9F 03 00 08 00 00 00 00 00 00 00 00 00 00 00 \r\n40 04 00 00 00 00 00 00 ";
    expected += protocol::HexDump({check.begin(), check.end()});
    EXPECT_EQ(Utf8(Text(dlg, IDC_FRAME)), Utf8(expected));
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST(MainDialog, RefusedInputShowsItsMessageAndChangesNothing)
{
    struct Case
    {
        const char16_t *imei;
        const char16_t *lonLat;
        int button;
        const char *message;
    };
    // The locate case has an IMEI filled in, which leaves the semicolon as the fault to report.
    // The last case presses its button with the frame box still empty.
    const Case cases[] = {
        {u"", u"", IDC_LOGIN, "请输入IMEI号"},
        {u"abc", u"", IDC_LOGIN, "请输入IMEI号"},
        {u"860000000000001", u"116.4;39.9", IDC_LOCATE, "请输入经纬度，以逗号分隔"},
        {u"", u"", IDC_CONNECT, "请输入IP与端口"},
        {u"", u"", IDC_CUSTOM, "协议标志位不正确"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        MessageBoxRecorder boxes;
        CBrelvaneDlg dlg;
        ASSERT_TRUE(dlg.Create());
        Type(dlg, IDC_IMEI, c.imei);
        Type(dlg, IDC_LONLAT, c.lonLat);
        // Taken after the typing, which would otherwise count as a change itself.
        const WindowState before = Snapshot(dlg);
        Click(dlg, c.button);
        // Comparing the whole list also catches a second box.
        EXPECT_EQ(boxes.Texts(), std::vector<std::string> {c.message});
        EXPECT_TRUE(Snapshot(dlg) == before);
    }
}

// The connection's refusals reach the operator only through the window's message box.
TEST(MainDialog, ConnectShowsWhyItDidNotConnectAndStaysReady)
{
    testsupport::RefusingPort refusing;
    const std::u16string refusingPort = PortText(refusing.Port());
    struct Case
    {
        std::u16string host;
        std::u16string port;
        const char *message;
    };
    const Case cases[] = {
        {u"127.0.0.1", u"0", "请输入IP与端口"},
        {u"::1", refusingPort, "域名解析失败"},
        {u"127.0.0.1", refusingPort, "连接失败"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        MessageBoxRecorder boxes;
        CBrelvaneDlg dlg;
        ASSERT_TRUE(dlg.Create());
        Type(dlg, IDC_HOST, c.host);
        Type(dlg, IDC_PORT, c.port);
        const WindowState before = Snapshot(dlg);
        Click(dlg, IDC_CONNECT);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string> {c.message});
        EXPECT_TRUE(Snapshot(dlg) == before);
        // The snapshot does not cover the socket, so a handle left over from the failed attempt
        // would show only here.
        EXPECT_EQ(dlg.Socket().load(), platform::kNoSocket);
    }
}

TEST(MainDialog, CancelButtonChangesNothing)
{
    MessageBoxRecorder boxes;
    CBrelvaneDlg dlg;
    ASSERT_TRUE(dlg.Create());
    Type(dlg, IDC_HOST, u"127.0.0.1");
    Type(dlg, IDC_IMEI, u"860000000000001");
    // Fills the frame box, so that Cancel has a frame it could wrongly wipe.
    Click(dlg, IDC_HEARTBEAT);
    const WindowState before = Snapshot(dlg);

    Click(dlg, IDC_CANCEL_BTN);
    EXPECT_TRUE(Snapshot(dlg) == before);
    EXPECT_FALSE(Ended(dlg));
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST(MainDialog, ClearEmptiesOnlyTheReplyBox)
{
    CBrelvaneDlg dlg;
    ASSERT_TRUE(dlg.Create());
    Type(dlg, IDC_HOST, u"localhost");
    Type(dlg, IDC_PORT, u"9000");
    Type(dlg, IDC_LONLAT, u"116.4,39.9");
    Click(dlg, IDC_HEARTBEAT);
    dlg.AppendReply(u"01 02 03 \r\n");
    // Starting from the real state and emptying one entry makes the comparison cover every other
    // box and the Connect button too.
    WindowState expected = Snapshot(dlg);
    // Without text here first, a Clear that did nothing would pass.
    ASSERT_EQ(expected.texts[IDC_REPLY], u"01 02 03 \r\n");
    expected.texts[IDC_REPLY].clear();

    Click(dlg, IDC_CLEAR);
    EXPECT_TRUE(Snapshot(dlg) == expected);
}

TEST(MainDialog, EscapeAndEnterInTheHostBoxEndTheDialogButEnterInTheFrameBoxDoesNot)
{
    struct Case
    {
        int box;
        Key key;
        bool ends;
    };
    const Case cases[] = {
        {IDC_HOST, Key::Escape, true},
        {IDC_HOST, Key::Enter, true},
        {IDC_FRAME, Key::Enter, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "box " << c.box << " key " << static_cast<int>(c.key));
        CBrelvaneDlg dlg;
        ASSERT_TRUE(dlg.Create());
        PressKey(dlg, c.box, c.key);
        EXPECT_EQ(Ended(dlg), c.ends);
        // The line break shows that the frame box took Enter as typing, not that the key was lost.
        if (!c.ends) {
            EXPECT_EQ(Text(dlg, IDC_FRAME), u"\r\n");
        }
    }
}

TEST(MainDialog, TheSystemMenuEndsWithTheAboutEntryWhichOpensTheAboutBox)
{
    CBrelvaneDlg dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_TRUE(HasIcon(dlg));
    Type(dlg, IDC_IMEI, u"860000000000001");
    const WindowState before = Snapshot(dlg);

    const std::vector<std::u16string> entries = SystemMenuTexts(dlg);
    // Guards the size() - 2 below, which would wrap around on a shorter list. The entry before the
    // last reads as empty text.
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[entries.size() - 2], u"");
    EXPECT_EQ(Utf8(entries.back()), "关于 Brelvane(&A)...");

    std::u16string caption;
    std::vector<std::string> texts;
    bool closedWithOk = false;
    // Must be set up before the menu entry is chosen, since that call blocks until the box closes.
    // The locals captured by reference are still alive when this runs inside it. Caption and texts
    // are read before the click that closes the box.
    WhenModalShown([&](platform::WindowHandle box) {
        caption = WindowTitle(box);
        for (const std::u16string &text : ChildTexts(box))
            texts.push_back(Utf8(text));
        closedWithOk = ClickButton(box, u"确定");
    });
    ChooseSystemMenuEntry(dlg, IDM_ABOUT); // returns once the About box is closed

    EXPECT_EQ(Utf8(caption), "关于 Brelvane");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Brelvane，版本 1.0"), texts.end());
    EXPECT_TRUE(closedWithOk);
    EXPECT_FALSE(Ended(dlg));
    EXPECT_TRUE(Snapshot(dlg) == before);
}
