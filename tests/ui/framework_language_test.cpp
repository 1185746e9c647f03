// The framework's own texts speak the window's language whatever the locale: the message boxes'
// button reads 确定, from the first box on.
#include <gtest/gtest.h>

#include "platform/sockets/socket_library.h"
#include "tests/support/ansi_encoding.h"
#include "tests/ui/main_dialog_driver.h"
#include "ui/app.h"

using namespace dialogtest;
using namespace uitest;

TEST(FrameworkLanguage, TheStartUpFailureBoxReadsQueDing)
{
#ifdef _WIN32
    // Wine draws a box's buttons in the system's language, whatever the thread's: only a Chinese
    // system has them read 确定 there.
    const testsupport::AnsiEncodingScope chinese(testsupport::AnsiEncoding::Gbk);
    if (!chinese.InForce())
        GTEST_SKIP() << "the system's language is not Chinese";
#endif
    const platform::SocketStartup previous
        = platform::SetSocketStartupForTest([] { return false; });
    MessageBoxRecorder boxes;
    EXPECT_EQ(theApp.InitInstance(), platform::FALSE);
    platform::SetSocketStartupForTest(previous);
    EXPECT_EQ(boxes.ButtonTexts(), std::vector<std::string> {"确定"});
}
