// The system menu on Qt is the dialog's context menu, opened by a right click.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>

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
