// Main-window test helpers.
#include "tests/ui/main_dialog_driver.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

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

void WhenModalShown(std::function<void(QWidget *)> act)
{
    QWidget *before = QApplication::activeModalWidget();
    auto *poll = new QTimer;
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, before, waited, act = std::move(act)] {
        QWidget *modal = QApplication::activeModalWidget();
        const bool found = modal != nullptr && modal != before && modal->isVisible();
        if (found || ++*waited * 10 > dialogtest::kWaitTimeout.count()) {
            poll->stop();
            poll->deleteLater();
            if (found)
                act(modal);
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
