// 定时发送 on USER32 (under wine in CI): the system menu opens it beside the main window, and its
// timers send heartbeats with the 心跳 button's own bytes until 停止. The Qt window's suite
// drives the rest (routes, reconnecting, refusals, closing); the dialog's logic is the same code.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

// Ahead of <windows.h>, whose macros would replace the framework's names of the same spelling.
#include "ui/main_dialog.h"
#include "ui/timed_send_dialog.h"

#include "platform/dialog/win32/dialog_window.h"
#include "res/resource.h"
#include "tests/support/loopback_server.h"
#include "tests/ui/main_dialog_driver.h"

using namespace dialogtest;
using namespace uitest;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t kLoginSize = 44;
constexpr std::size_t kHeartbeatSize = 28;

class TimedWindow : public CBrelvaneDlg
{
public:
    CTimedSendDlg *TimedSend() { return m_timedSend.get(); }
};

RECT FrameOf(platform::CWnd &window)
{
    RECT frame {};
    GetWindowRect(platform::HwndOf(window.GetSafeHwnd()), &frame);
    return frame;
}

} // namespace

TEST(TimedSendWin32, OpensBesideTheMainWindowAndSendsHeartbeatsUntilStopped)
{
    MessageBoxRecorder boxes;
    testsupport::LoopbackServer server;
    TimedWindow dlg;
    ASSERT_TRUE(dlg.Create());
    Type(dlg, IDC_IMEI, u"860000000000001");
    Type(dlg, IDC_PSK, u"secret");
    auto peer = Connect(dlg, server);
    ASSERT_NE(peer, nullptr);
    Click(dlg, IDC_LOGIN);
    Click(dlg, IDC_HEARTBEAT);
    ASSERT_TRUE(peer->WaitForBytes(kLoginSize + kHeartbeatSize));
    const std::vector<std::uint8_t> button(
        peer->Received().begin() + kLoginSize, peer->Received().end());

    ChooseSystemMenuEntry(dlg, IDM_TIMED_SEND);
    CTimedSendDlg *timed = dlg.TimedSend();
    ASSERT_NE(timed, nullptr);
    EXPECT_TRUE(IsWindowVisible(platform::HwndOf(timed->GetSafeHwnd())));
    EXPECT_EQ(Utf8(WindowTitle(timed->GetSafeHwnd())), Utf8(u"定时发送"));
    const RECT main = FrameOf(dlg);
    const RECT beside = FrameOf(*timed);
    EXPECT_GE(beside.left, main.right);
    EXPECT_EQ(beside.top, main.top);

    Type(*timed, IDC_HEARTBEAT_INTERVAL, u"0.2");
    Click(*timed, IDC_TIMED_START);
    EXPECT_TRUE(timed->IsRunning());
    EXPECT_FALSE(Enabled(*timed, IDC_TIMED_START));
    EXPECT_TRUE(Enabled(*timed, IDC_TIMED_STOP));
    const std::size_t threeMore = kLoginSize + 4 * kHeartbeatSize;
    ASSERT_TRUE(WaitUntil([&] { return peer->WaitForBytes(threeMore, 1ms); }));

    Click(*timed, IDC_TIMED_STOP);
    EXPECT_FALSE(timed->IsRunning());
    EXPECT_TRUE(Enabled(*timed, IDC_TIMED_START));
    EXPECT_EQ(Text(*timed, IDC_TIMED_STATUS).rfind(u"已停止", 0), 0u)
        << Utf8(Text(*timed, IDC_TIMED_STATUS));
    const std::size_t atStop = peer->Received().size();
    WaitUntil([] { return false; }, 500ms);
    EXPECT_FALSE(peer->WaitForBytes(atStop + 1, 1ms));
    const std::vector<std::uint8_t> &received = peer->Received();
    ASSERT_EQ((received.size() - kLoginSize) % kHeartbeatSize, 0u);
    for (std::size_t at = kLoginSize; at < received.size(); at += kHeartbeatSize) {
        EXPECT_EQ(std::vector<std::uint8_t>(received.begin() + static_cast<std::ptrdiff_t>(at),
                      received.begin() + static_cast<std::ptrdiff_t>(at + kHeartbeatSize)),
            button)
            << at;
    }

    timed->Close();
    EXPECT_TRUE(timed->IsClosed());
    EXPECT_TRUE(boxes.Shown().empty());
    // The worker calls the window until the connection ends.
    peer->Reset();
    EXPECT_TRUE(WaitUntil([&] { return Enabled(dlg, IDC_CONNECT); }));
}
