// The helper that acts on a modal window: a wait that runs out fails the test, and a window that
// comes after that is closed, so the test ends instead of hanging until CTest gives up on it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QTimer>

#include "tests/ui/main_dialog_driver.h"

TEST(WhenModalShown, FailsTheTestWhenNoWindowComesAndClosesOneThatComesLate)
{
    bool acted = false;
    EXPECT_NONFATAL_FAILURE(
        {
            uitest::WhenModalShown(
                [&](platform::WindowHandle) { acted = true; }, std::chrono::milliseconds(50));
            dialogtest::WaitUntil([] { return false; }, std::chrono::milliseconds(300));
        },
        "no modal window was shown");

    QDialog late;
    bool rescued = false;
    QTimer::singleShot(dialogtest::kWaitTimeout, &late, [&] {
        rescued = true;
        late.reject();
    });
    late.exec();
    EXPECT_FALSE(acted);
    EXPECT_FALSE(rescued) << "the late window was left open";
}
