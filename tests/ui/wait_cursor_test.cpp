// Connect blocks the window while it looks the host up and connects, so it shows the wait cursor
// for exactly that long: up while the connection is made, gone before any message box and after
// every outcome.
#include <gtest/gtest.h>

#include <optional>

#include <QCursor>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>

#include "platform/dialog/qt/qt_widget.h"
#include "res/resource.h"
#include "tests/support/loopback_server.h"
#include "tests/ui/main_dialog_driver.h"
#include "ui/main_dialog.h"

using namespace dialogtest;
using namespace uitest;

namespace {

std::optional<Qt::CursorShape> OverrideCursor()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    if (cursor == nullptr)
        return std::nullopt;
    return cursor->shape();
}

// The window, watched from the connection site: Connect disables its button right after the
// connect returns, while the command still holds the window thread.
class WatchedDialog : public CBrelvaneDlg
{
public:
    void SetConnectEnabled(bool enabled) override
    {
        // Only the window thread's call: the worker's comes later and reads nothing of Qt's.
        if (!enabled && QThread::currentThread() == platform::QtWidget(*this)->thread())
            cursorWhenConnected = OverrideCursor();
        CBrelvaneDlg::SetConnectEnabled(enabled);
    }
    std::optional<Qt::CursorShape> cursorWhenConnected;
};

} // namespace

TEST(WaitCursor, IsUpWhileConnectingAndGoneOnceConnected)
{
    MessageBoxRecorder boxes;
    testsupport::LoopbackServer server;
    WatchedDialog dlg;
    ASSERT_TRUE(dlg.Create());
    Type(dlg, IDC_HOST, QStringLiteral("127.0.0.1"));
    Type(dlg, IDC_PORT, QString::number(server.Port()));
    Click(dlg, IDC_CONNECT);
    const auto peer = server.Accept();
    ASSERT_NE(peer, nullptr);

    EXPECT_EQ(dlg.cursorWhenConnected, Qt::WaitCursor);
    EXPECT_EQ(OverrideCursor(), std::nullopt);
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
        const char *host;
        QString port;
        const char *message;
    } cases[] = {
        {"", QStringLiteral("9100"), "请输入IP与端口"},
        {"::1", QStringLiteral("9100"), "域名解析失败"}, // IPv6 only
        {"127.0.0.1", QString::number(refusing.Port()), "连接失败"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        MessageBoxRecorder boxes;
        std::vector<std::optional<Qt::CursorShape>> cursorsAtBoxes;
        boxes.OnShown(
            [&](const platform::ShownMessageBox &) { cursorsAtBoxes.push_back(OverrideCursor()); });
        WatchedDialog dlg;
        ASSERT_TRUE(dlg.Create());
        Type(dlg, IDC_HOST, QString::fromUtf8(c.host));
        Type(dlg, IDC_PORT, c.port);
        Click(dlg, IDC_CONNECT);

        EXPECT_EQ(boxes.Texts(), std::vector<std::string> {c.message});
        EXPECT_EQ(cursorsAtBoxes, std::vector<std::optional<Qt::CursorShape>> {std::nullopt});
        EXPECT_EQ(OverrideCursor(), std::nullopt);
        EXPECT_EQ(dlg.cursorWhenConnected, std::nullopt); // never connected
    }
}
