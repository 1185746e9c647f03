// The reply box while a server sends: a view scrolled up stays put, and after Ctrl+End the view
// follows each new block to the bottom, as a terminal's does.
#include <gtest/gtest.h>

#include <algorithm>

#include "res/resource.h"
#include "tests/support/loopback_server.h"
#include "tests/ui/main_dialog_driver.h"
#include "ui/main_dialog.h"

using namespace dialogtest;
using namespace uitest;

namespace {

std::size_t ItemsShown(CBrelvaneDlg &dlg)
{
    const std::u16string text = Text(dlg, IDC_REPLY);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), u'A'));
}

// Sends count blocks of sixteen bytes and waits until the reply box shows them all.
bool SendLines(CBrelvaneDlg &dlg, testsupport::LoopbackPeer &peer, int count)
{
    const std::size_t expected = ItemsShown(dlg) + static_cast<std::size_t>(count) * 16;
    const std::vector<std::uint8_t> line(16, 0xAB);
    for (int i = 0; i < count; ++i) {
        if (!peer.Send(line))
            return false;
    }
    return WaitUntil([&] { return ItemsShown(dlg) == expected; });
}

} // namespace

TEST(ReplyBox, FollowsArrivingBlocksFromTheBottomAndStaysWhereScrolledOtherwise)
{
    MessageBoxRecorder boxes;
    testsupport::LoopbackServer server;
    CBrelvaneDlg dlg;
    ASSERT_TRUE(dlg.Create());
    Type(dlg, IDC_HOST, u"127.0.0.1");
    Type(dlg, IDC_PORT, PortText(server.Port()));
    Click(dlg, IDC_CONNECT);
    auto peer = server.Accept();
    ASSERT_NE(peer, nullptr);
    const auto scroll = [&dlg] { return VerticalScroll(dlg, IDC_REPLY); };

    ASSERT_TRUE(SendLines(dlg, *peer, 40));
    ScrollTo(dlg, IDC_REPLY, 0);
    ASSERT_TRUE(SendLines(dlg, *peer, 40));
    EXPECT_EQ(scroll().value, 0);

    PressCtrlEnd(dlg, IDC_REPLY);
    const int bottom = scroll().value;
    ASSERT_TRUE(SendLines(dlg, *peer, 40));
    EXPECT_GT(scroll().value, bottom);
    EXPECT_EQ(scroll().value, scroll().maximum);
    EXPECT_TRUE(boxes.Shown().empty());
}
