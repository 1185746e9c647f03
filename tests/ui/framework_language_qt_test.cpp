// Qt's own texts in the window's language: a message box's 确定 and an edit box's context menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

#include "platform/dialog/qt/qt_widget.h"
#include "res/resource.h"
#include "tests/platform/dialog/qt_controls.h"
#include "tests/ui/main_dialog_driver.h"
#include "ui/app.h"

using namespace dialogtest;
using namespace uitest;

// Starts the program through InitInstance with a hook that runs while the main window is modal: it
// provokes a message box, reads an edit box's context menu and presses Escape so that InitInstance
// can return. The checks come afterwards, on the texts gathered meanwhile.
TEST(FrameworkLanguage, TheWindowsBoxesAndEditMenusAreChinese)
{
    MessageBoxRecorder boxes;
    QStringList menuTexts;
    WhenModalShown([&](platform::WindowHandle window) {
        auto &dlg = static_cast<platform::CDialogEx &>(*theApp.m_pMainWnd);
        Click(dlg, IDC_CONNECT); // no host: "请输入IP与端口"
        // createStandardContextMenu hands its menu to the caller, who has to delete it.
        const std::unique_ptr<QMenu> menu(
            qobject_cast<QPlainTextEdit *>(Control(dlg, IDC_FRAME))->createStandardContextMenu());
        // Qt writes the shortcut after a tab, so "复制(&C)\tCtrl+C" is kept as "复制(&C)".
        for (const QAction *action : menu->actions())
            menuTexts << action->text().section(u'\t', 0, 0); // without the shortcut
        QTest::keyClick(platform::QtWidget(window), Qt::Key_Escape);
    });
    theApp.InitInstance();

    EXPECT_EQ(boxes.Texts(), std::vector<std::string> {"请输入IP与端口"});
    EXPECT_EQ(boxes.ButtonTexts(), std::vector<std::string> {"确定"});
    EXPECT_TRUE(menuTexts.contains(QStringLiteral("复制(&C)")))
        << menuTexts.join(u',').toStdString();
    EXPECT_FALSE(menuTexts.contains(QStringLiteral("&Copy")));
}
