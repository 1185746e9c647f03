// Connect blocks the window while it looks the host up and connects, so it shows the wait cursor
// for exactly that long: up while the connection is made, gone before any message box and after
// every outcome.
#include <gtest/gtest.h>

#include <optional>

#include "platform/dialog/window_calls.h"
#include "res/resource.h"
#include "tests/support/loopback_server.h"
#include "tests/ui/main_dialog_driver.h"
#include "ui/main_dialog.h"

using namespace dialogtest;
using namespace uitest;

namespace {

// The window, watched from the connection site: Connect disables its button right after the
// connect returns, while the command still holds the window thread.
class WatchedDialog : public CBrelvaneDlg
{
public:
    void SetConnectEnabled(bool enabled) override
    {
        // Only the window thread's call: the worker's comes later and reads no cursor.
        if (!enabled && platform::native::IsWindowThread(GetSafeHwnd()))
            cursorWhenConnected = WaitCursorShown();
        CBrelvaneDlg::SetConnectEnabled(enabled);
    }
    std::optional<bool> cursorWhenConnected; // whether the wait cursor was up
};

} // namespace

TEST(WaitCursor, IsUpWhileConnectingAndGoneOnceConnected)
{
    MessageBoxRecorder boxes;
    testsupport::LoopbackServer server;
    WatchedDialog dlg;
    ASSERT_TRUE(dlg.Create());
    Type(dlg, IDC_HOST, u"127.0.0.1");
    Type(dlg, IDC_PORT, PortText(server.Port()));
    Click(dlg, IDC_CONNECT);
    const auto peer = server.Accept();
    ASSERT_NE(peer, nullptr);

    EXPECT_EQ(dlg.cursorWhenConnected, true);
    EXPECT_FALSE(WaitCursorShown());
    EXPECT_TRUE(boxes.Shown().empty());

    // The worker calls the watched window's override; it must have ended before that part of the
    // window goes away, as it does once the server resets the connection.
    peer->Reset();
    EXPECT_TRUE(WaitUntil(
        [&] { return dlg.GetDlgItem(IDC_CONNECT)->IsWindowEnabled() != platform::FALSE; }));
}

TEST(WaitCursor, IsGoneBeforeTheMessageOfAFailedConnectAndAfterIt)
{
    testsupport::RefusingPort refusing;
    const struct
    {
        const char16_t *host;
        std::u16string port;
        const char *message;
    } cases[] = {
        {u"", u"9100", "请输入IP与端口"},
        {u"::1", u"9100", "域名解析失败"}, // IPv6 only
        {u"127.0.0.1", PortText(refusing.Port()), "连接失败"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        MessageBoxRecorder boxes;
        std::vector<bool> cursorsAtBoxes;
        boxes.OnShown([&](const platform::ShownMessageBox &) {
            cursorsAtBoxes.push_back(WaitCursorShown());
        });
        WatchedDialog dlg;
        ASSERT_TRUE(dlg.Create());
        Type(dlg, IDC_HOST, c.host);
        Type(dlg, IDC_PORT, c.port);
        Click(dlg, IDC_CONNECT);

        EXPECT_EQ(boxes.Texts(), std::vector<std::string> {c.message});
        EXPECT_EQ(cursorsAtBoxes, std::vector<bool> {false});
        EXPECT_FALSE(WaitCursorShown());
        EXPECT_EQ(dlg.cursorWhenConnected, std::nullopt); // never connected
    }
}
