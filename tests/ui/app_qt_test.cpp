// Start-up as Qt sees it: the dialogs shown (none when the socket library fails, the main window
// alone otherwise) and where settings would be kept.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QSettings>
#include <QTest>

#include "platform/dialog/qt/qt_widget.h"
#include "platform/sockets/socket_library.h"
#include "tests/ui/main_dialog_driver.h"
#include "ui/app.h"

using namespace dialogtest;
using namespace uitest;

namespace {

// Counts the dialogs (message boxes aside) that are shown while it lives.
class DialogShowCounter : public QObject
{
public:
    DialogShowCounter() { qApp->installEventFilter(this); }
    ~DialogShowCounter() override { qApp->removeEventFilter(this); }
    QStringList titles;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QDialog *>(watched) != nullptr
            && qobject_cast<QMessageBox *>(watched) == nullptr)
            titles << static_cast<QWidget *>(watched)->windowTitle();
        return false;
    }
};

struct SocketStartupGuard
{
    explicit SocketStartupGuard(platform::SocketStartup startup)
        : previous(platform::SetSocketStartupForTest(startup))
    { }
    ~SocketStartupGuard() { platform::SetSocketStartupForTest(previous); }
    platform::SocketStartup previous;
};

} // namespace

TEST(Application, SocketLibraryFailureOpensNoWindow)
{
    SocketStartupGuard failing([] { return false; });
    MessageBoxRecorder boxes;
    DialogShowCounter shown;

    EXPECT_EQ(theApp.InitInstance(), platform::FALSE);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> {"Windows 套接字初始化失败。"});
    EXPECT_TRUE(shown.titles.isEmpty()) << shown.titles.join(u',').toStdString();
}

TEST(Application, ShowsTheMainWindowAloneAndNamesTheRegisteredSettings)
{
    MessageBoxRecorder boxes;
    DialogShowCounter shown;
    bool wasMainWindow = false;
    WhenModalShown([&](platform::WindowHandle window) {
        wasMainWindow = theApp.m_pMainWnd != nullptr && theApp.m_pMainWnd->GetSafeHwnd() == window;
        QTest::keyClick(platform::QtWidget(window), Qt::Key_Escape);
    });

    EXPECT_EQ(theApp.InitInstance(), platform::FALSE);
    EXPECT_TRUE(wasMainWindow);
    EXPECT_EQ(shown.titles, QStringList {QStringLiteral("KorrinGPS定位接口示例")});
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    // Settings, had the program any, would be kept under the name the original program registered.
    EXPECT_TRUE(QSettings().fileName().contains(QStringLiteral("/应用程序向导生成的本地应用程序/")))
        << QSettings().fileName().toStdString();
    EXPECT_TRUE(boxes.Shown().empty());
}
