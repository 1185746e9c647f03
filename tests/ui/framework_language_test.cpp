// The framework's own texts speak the window's language whatever the locale: the message boxes'
// button reads 确定 and the edit boxes' context menus are Chinese, from the first box on.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

#include "platform/sockets/socket_library.h"
#include "res/resource.h"
#include "tests/ui/main_dialog_driver.h"
#include "ui/app.h"

using namespace dialogtest;
using namespace uitest;

namespace {

std::vector<std::string> ButtonTexts(const MessageBoxRecorder &boxes)
{
    std::vector<std::string> texts;
    for (const platform::ShownMessageBox &box : boxes.Shown()) {
        for (const std::u16string &button : box.buttonTexts)
            texts.push_back(Utf8(button));
    }
    return texts;
}

} // namespace

TEST(FrameworkLanguage, TheStartUpFailureBoxReadsQueDing)
{
    const platform::SocketStartup previous
        = platform::SetSocketStartupForTest([] { return false; });
    MessageBoxRecorder boxes;
    EXPECT_EQ(theApp.InitInstance(), platform::FALSE);
    platform::SetSocketStartupForTest(previous);
    EXPECT_EQ(ButtonTexts(boxes), std::vector<std::string> {"确定"});
}

TEST(FrameworkLanguage, TheWindowsBoxesAndEditMenusAreChinese)
{
    MessageBoxRecorder boxes;
    QStringList menuTexts;
    WhenModalShown([&](QWidget *window) {
        auto &dlg = static_cast<platform::CDialogEx &>(*theApp.m_pMainWnd);
        Click(dlg, IDC_CONNECT); // no host: "请输入IP与端口"
        const std::unique_ptr<QMenu> menu(
            qobject_cast<QPlainTextEdit *>(Control(dlg, IDC_FRAME))->createStandardContextMenu());
        for (const QAction *action : menu->actions())
            menuTexts << action->text().section(u'\t', 0, 0); // without the shortcut
        QTest::keyClick(window, Qt::Key_Escape);
    });
    theApp.InitInstance();

    EXPECT_EQ(boxes.Texts(), std::vector<std::string> {"请输入IP与端口"});
    EXPECT_EQ(ButtonTexts(boxes), std::vector<std::string> {"确定"});
    EXPECT_TRUE(menuTexts.contains(QStringLiteral("复制(&C)")))
        << menuTexts.join(u',').toStdString();
    EXPECT_FALSE(menuTexts.contains(QStringLiteral("&Copy")));
}
