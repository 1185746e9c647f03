// Start-up: a socket library that fails to start is reported and no window opens; otherwise the
// main window runs modally and the program ends when it closes.
#include <gtest/gtest.h>

#include "platform/sockets/socket_library.h"
#include "tests/ui/main_dialog_driver.h"
#include "ui/app.h"

using namespace dialogtest;
using namespace uitest;

namespace {

struct SocketStartupGuard
{
    explicit SocketStartupGuard(platform::SocketStartup startup)
        : previous(platform::SetSocketStartupForTest(startup))
    { }
    ~SocketStartupGuard() { platform::SetSocketStartupForTest(previous); }
    platform::SocketStartup previous;
};

} // namespace

TEST(Application, SocketLibraryFailureIsReported)
{
    SocketStartupGuard failing([] { return false; });
    MessageBoxRecorder boxes;

    EXPECT_EQ(theApp.InitInstance(), platform::FALSE);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> {"Windows 套接字初始化失败。"});
}

TEST(Application, RunsTheMainWindowModallyAndEndsWhenItCloses)
{
    MessageBoxRecorder boxes;
    bool wasMainWindow = false;
    std::u16string title;
    WhenModalShown([&](platform::WindowHandle window) {
        wasMainWindow = theApp.m_pMainWnd != nullptr && theApp.m_pMainWnd->GetSafeHwnd() == window;
        title = WindowTitle(window);
        PressKeyIn(window, Key::Escape);
    });

    EXPECT_EQ(theApp.InitInstance(), platform::FALSE);
    EXPECT_TRUE(wasMainWindow);
    EXPECT_EQ(Utf8(title), "KorrinGPS定位接口示例");
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    EXPECT_TRUE(boxes.Shown().empty());
}
