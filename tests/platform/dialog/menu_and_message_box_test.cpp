// Message boxes (text, one OK, the application's title; modal) and the system menu, which on this
// platform is the dialog's context menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>

#include "platform/dialog/message_box.h"
#include "platform/dialog/qt/qt_widget.h"
#include "tests/platform/dialog/dialog_test_support.h"
#include "tests/platform/dialog/test_dialog.h"

using namespace dialogtest;

namespace {

// Opens the dialog's context menu as a right click would and returns it.
QMenu *OpenContextMenu(platform::CDialogEx &dialog)
{
    QWidget *window = platform::QtWidget(dialog);
    QContextMenuEvent event(
        QContextMenuEvent::Mouse, QPoint(2, 2), window->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(window, &event);
    QMenu *menu = nullptr;
    WaitUntil([&] {
        return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr;
    });
    return menu;
}

} // namespace

TEST(MessageBox, ShowsTheTextWithOneButtonAndTheApplicationTitleAndWaitsForIt)
{
    MessageBoxRecorder recorder;
    bool shownWhileWaiting = false;
    recorder.OnShown([&](const platform::ShownMessageBox &) {
        shownWhileWaiting = QApplication::activeModalWidget() != nullptr;
    });
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.MessageBox(u"请输入IP与端口"), platform::IDOK);
    EXPECT_EQ(platform::AfxMessageBox(u"Windows 套接字初始化失败。"), platform::IDOK);

    ASSERT_EQ(recorder.Shown().size(), 2u);
    for (const platform::ShownMessageBox &box : recorder.Shown()) {
        EXPECT_EQ(box.buttonCount, 1);
        EXPECT_EQ(Utf8(box.caption), QCoreApplication::applicationName().toStdString());
    }
    EXPECT_EQ(recorder.Texts(),
        (std::vector<std::string> {"请输入IP与端口", "Windows 套接字初始化失败。"}));
    EXPECT_TRUE(shownWhileWaiting);
}

TEST(SystemMenu, EntriesAppendedToTheSystemMenuSendTheirCommandFromTheContextMenu)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    platform::CMenu *menu = dialog.GetSystemMenu(platform::FALSE);
    ASSERT_NE(menu, nullptr);
    menu->AppendMenu(platform::MF_SEPARATOR);
    menu->AppendMenu(platform::MF_STRING, 0x0010, u"关于(&A)...");

    QMenu *shown = OpenContextMenu(dialog);
    ASSERT_EQ(shown, platform::QtMenu(*menu));
    const QList<QAction *> actions = shown->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("关闭(&C)"));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), QStringLiteral("关于(&A)..."));

    actions[2]->trigger();
    shown->close();
    EXPECT_EQ(dialog.m_sysCommands, std::vector<platform::UINT> {0x0010});
    EXPECT_FALSE(Ended(dialog));

    actions[0]->trigger();
    EXPECT_EQ(dialog.m_sysCommands, (std::vector<platform::UINT> {0x0010, platform::SC_CLOSE}));
    EXPECT_TRUE(Ended(dialog));
}
