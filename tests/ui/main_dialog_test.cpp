// The main window without a server: the frames it shows, its refusals, the buttons that change
// nothing or only the reply box, its keys, and the About box from its system menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "platform/dialog/qt/qt_widget.h"
#include "protocol/frame.h"
#include "protocol/hex_text.h"
#include "res/resource.h"
#include "tests/support/loopback_server.h"
#include "tests/ui/main_dialog_driver.h"
#include "ui/main_dialog.h"

using namespace dialogtest;
using namespace uitest;

TEST(MainDialog, HeartbeatWithoutAConnectionShowsTheTwoLineFrame)
{
    MessageBoxRecorder boxes;
    CBrelvaneDlg dlg;
    ASSERT_TRUE(dlg.Create());
    Click(dlg, IDC_HEARTBEAT);

    // With no key the check covers 32 zero bytes.
    const std::uint8_t header[] = {0xF9, 0x9F, 0x03, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::uint8_t body[] = {0x40, 0x04, 0, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> checked(std::begin(header), std::end(header));
    checked.insert(checked.end(), std::begin(body), std::end(body));
    const protocol::FrameCheckValue check
        = protocol::FrameCheck(checked.data(), checked.size(), {});

    std::u16string expected
        = u"F9 9F 03 00 08 00 00 00 00 00 00 00 00 00 00 00 \r\n40 04 00 00 00 00 00 00 ";
    expected += protocol::HexDump({check.begin(), check.end()});
    EXPECT_EQ(Utf8(Text(dlg, IDC_FRAME)), Utf8(expected));
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST(MainDialog, RefusedInputShowsItsMessageAndChangesNothing)
{
    struct Case
    {
        const char *imei;
        const char *lonLat;
        int button;
        const char *message;
    };
    const Case cases[] = {
        {"", "", IDC_LOGIN, "请输入IMEI号"},
        {"abc", "", IDC_LOGIN, "请输入IMEI号"},
        {"860000000000001", "116.4;39.9", IDC_LOCATE, "请输入经纬度，以逗号分隔"},
        {"", "", IDC_CONNECT, "请输入IP与端口"},
        {"", "", IDC_CUSTOM, "协议标志位不正确"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        MessageBoxRecorder boxes;
        CBrelvaneDlg dlg;
        ASSERT_TRUE(dlg.Create());
        Type(dlg, IDC_IMEI, QString::fromUtf8(c.imei));
        Type(dlg, IDC_LONLAT, QString::fromUtf8(c.lonLat));
        const WindowState before = Snapshot(dlg);
        Click(dlg, c.button);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string> {c.message});
        EXPECT_TRUE(Snapshot(dlg) == before);
    }
}

// The connection's refusals reach the operator only through the window's message box.
TEST(MainDialog, ConnectShowsWhyItDidNotConnectAndStaysReady)
{
    testsupport::RefusingPort refusing;
    const QString refusingPort = QString::number(refusing.Port());
    struct Case
    {
        QString host;
        QString port;
        const char *message;
    };
    const Case cases[] = {
        {QStringLiteral("127.0.0.1"), QStringLiteral("0"), "请输入IP与端口"},
        {QStringLiteral("::1"), refusingPort, "域名解析失败"},
        {QStringLiteral("127.0.0.1"), refusingPort, "连接失败"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        MessageBoxRecorder boxes;
        CBrelvaneDlg dlg;
        ASSERT_TRUE(dlg.Create());
        Type(dlg, IDC_HOST, c.host);
        Type(dlg, IDC_PORT, c.port);
        const WindowState before = Snapshot(dlg);
        Click(dlg, IDC_CONNECT);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string> {c.message});
        EXPECT_TRUE(Snapshot(dlg) == before);
        EXPECT_EQ(dlg.Socket().load(), platform::kNoSocket);
    }
}

TEST(MainDialog, CancelButtonChangesNothing)
{
    MessageBoxRecorder boxes;
    CBrelvaneDlg dlg;
    ASSERT_TRUE(dlg.Create());
    Type(dlg, IDC_HOST, QStringLiteral("127.0.0.1"));
    Type(dlg, IDC_IMEI, QStringLiteral("860000000000001"));
    Click(dlg, IDC_HEARTBEAT);
    const WindowState before = Snapshot(dlg);

    Click(dlg, IDC_CANCEL_BTN);
    EXPECT_TRUE(Snapshot(dlg) == before);
    EXPECT_FALSE(Ended(dlg));
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST(MainDialog, ClearEmptiesOnlyTheReplyBox)
{
    CBrelvaneDlg dlg;
    ASSERT_TRUE(dlg.Create());
    Type(dlg, IDC_HOST, QStringLiteral("localhost"));
    Type(dlg, IDC_PORT, QStringLiteral("9000"));
    Type(dlg, IDC_LONLAT, QStringLiteral("116.4,39.9"));
    Click(dlg, IDC_HEARTBEAT);
    dlg.AppendReply(u"01 02 03 \r\n");
    WindowState expected = Snapshot(dlg);
    ASSERT_EQ(expected.texts[IDC_REPLY], u"01 02 03 \r\n");
    expected.texts[IDC_REPLY].clear();

    Click(dlg, IDC_CLEAR);
    EXPECT_TRUE(Snapshot(dlg) == expected);
}

TEST(MainDialog, EscapeAndEnterInTheHostBoxEndTheDialogButEnterInTheFrameBoxDoesNot)
{
    struct Case
    {
        int box;
        Qt::Key key;
        bool ends;
    };
    const Case cases[] = {
        {IDC_HOST, Qt::Key_Escape, true},
        {IDC_HOST, Qt::Key_Return, true},
        {IDC_FRAME, Qt::Key_Return, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "box " << c.box << " key " << c.key);
        CBrelvaneDlg dlg;
        ASSERT_TRUE(dlg.Create());
        PressKey(dlg, c.box, c.key);
        EXPECT_EQ(Ended(dlg), c.ends);
        if (!c.ends) {
            EXPECT_EQ(Text(dlg, IDC_FRAME), u"\r\n");
        }
    }
}

TEST(MainDialog, TheSystemMenuEndsWithTheAboutEntryWhichOpensTheAboutBox)
{
    CBrelvaneDlg dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_FALSE(platform::QtWidget(dlg)->windowIcon().isNull());
    Type(dlg, IDC_IMEI, QStringLiteral("860000000000001"));
    const WindowState before = Snapshot(dlg);

    QWidget *window = platform::QtWidget(dlg);
    QContextMenuEvent rightClick(
        QContextMenuEvent::Mouse, QPoint(5, 5), window->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(window, &rightClick);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    const QList<QAction *> actions = menu->actions();
    ASSERT_GE(actions.size(), 2);
    EXPECT_TRUE(actions[actions.size() - 2]->isSeparator());
    QAction *about = actions.back();
    EXPECT_EQ(about->text(), QStringLiteral("关于 Brelvane(&A)..."));

    QString caption;
    QStringList labels;
    bool closedWithOk = false;
    WhenModalShown([&](QWidget *box) {
        caption = box->windowTitle();
        for (QLabel *label : box->findChildren<QLabel *>())
            labels << label->text();
        for (QPushButton *button : box->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("确定")) {
                QTest::mouseClick(button, Qt::LeftButton);
                closedWithOk = true;
            }
        }
    });
    menu->close();
    about->trigger(); // returns once the About box is closed

    EXPECT_EQ(caption, QStringLiteral("关于 Brelvane"));
    EXPECT_TRUE(labels.contains(QStringLiteral("Brelvane，版本 1.0")));
    EXPECT_TRUE(closedWithOk);
    EXPECT_FALSE(Ended(dlg));
    EXPECT_TRUE(Snapshot(dlg) == before);
}
