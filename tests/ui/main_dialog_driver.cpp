// Main-window test helpers.
#include "tests/ui/main_dialog_driver.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "res/resource.h"

namespace uitest {

WindowState Snapshot(platform::CDialogEx &dialog)
{
    WindowState state;
    for (const int id : {IDC_HOST, IDC_PORT, IDC_IMEI, IDC_PSK, IDC_FRAME, IDC_LONLAT, IDC_REPLY})
        state.texts[id] = dialog.GetDlgItem(id)->GetWindowText();
    state.connectEnabled = dialogtest::Enabled(dialog, IDC_CONNECT);
    return state;
}

void WhenModalShown(std::function<void(QWidget *)> act, std::chrono::milliseconds timeout)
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
                act(modal);
            return;
        }
        if (!*late && std::chrono::steady_clock::now() > deadline) {
            *late = true;
            ADD_FAILURE() << "no modal window was shown within " << timeout.count() << " ms";
        }
    });
    poll->start(10);
}

std::unique_ptr<testsupport::LoopbackPeer> Connect(
    platform::CDialogEx &dialog, testsupport::LoopbackServer &server)
{
    dialogtest::Type(dialog, IDC_HOST, QStringLiteral("127.0.0.1"));
    dialogtest::Type(dialog, IDC_PORT, QString::number(server.Port()));
    dialogtest::Click(dialog, IDC_CONNECT);
    return server.Accept();
}

} // namespace uitest
