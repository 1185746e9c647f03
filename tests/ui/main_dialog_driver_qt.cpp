// Acting on a modal window on Qt: a timer polls for it inside its modal loop.
#include "tests/ui/main_dialog_driver.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/dialog/qt/qt_widget.h"

namespace uitest {

void WhenModalShown(
    std::function<void(platform::WindowHandle)> act, std::chrono::milliseconds timeout)
{
    QWidget *before = QApplication::activeModalWidget();
    auto *poll = new QTimer;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto late = std::make_shared<bool>(false);
    // A wait that failed must not close a window of a later test.
    const ::testing::TestInfo *owner = ::testing::UnitTest::GetInstance()->current_test_info();
    QObject::connect(poll, &QTimer::timeout, poll, [=, act = std::move(act)] {
        if (::testing::UnitTest::GetInstance()->current_test_info() != owner) {
            poll->stop();
            poll->deleteLater();
            return;
        }
        QWidget *modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal != before && modal->isVisible()) {
            poll->stop();
            poll->deleteLater();
            if (*late)
                modal->close();
            else
                act(platform::HandleOf(modal));
            return;
        }
        if (!*late && std::chrono::steady_clock::now() > deadline) {
            *late = true;
            ADD_FAILURE() << "no modal window was shown within " << timeout.count() << " ms";
        }
    });
    poll->start(10);
}

} // namespace uitest
