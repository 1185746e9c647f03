// The 协议解析 window on the offscreen platform beside the real main window and a server on
// 127.0.0.1: opened from the menu, rows for a login and its replies over two connections, a wrong
// check for the key in use, copying rows, emptying the list, and the session saved as pcapng.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "platform/dialog/qt/qt_widget.h"
#include "platform/dialog/qt/window_text.h"
#include "protocol/frame.h"
#include "protocol/key_text.h"
#include "res/resource.h"
#include "tests/support/loopback_server.h"
#include "tests/ui/main_dialog_driver.h"
#include "ui/inspector/inspector.h"
#include "ui/inspector/inspector_window.h"
#include "ui/inspector/row_text.h"
#include "ui/inspector/traffic_table_model.h"
#include "ui/main_dialog.h"

using namespace dialogtest;
using namespace uitest;

namespace {

// The main window with its inspector in reach of the test.
class InspectedDialog : public CBrelvaneDlg
{
public:
    // The tests call this only once Create() has succeeded, since the pointer is dereferenced
    // without a null check.
    inspector::Inspector &Inspector() { return *m_inspector; }
};

// The receive worker calls the window's virtual functions, and this subclass's destructor runs
// before the window stops the worker: end the connection and wait for the worker to finish first.
void EndConnection(CBrelvaneDlg &dlg, testsupport::LoopbackPeer &peer)
{
    // The server's side ends the connection, and the Connect button enabled again is the sign
    // waited for. Call this last in a test that leaves a connection open. The ASSERT returns from
    // this helper alone, so a timeout is recorded as a failure but the calling test carries on.
    peer.Reset();
    ASSERT_TRUE(WaitUntil([&] { return dlg.GetDlgItem(IDC_CONNECT)->IsWindowEnabled(); }));
}

// The columns after the time of every row, tab-separated, as the operator reads them.
QStringList RowsWithoutTime(const QAbstractItemModel &model)
{
    // Column 0 is the time, which differs from run to run, so the cells start at column 1 and the
    // first field of a returned row is the direction. An empty cell still gets its tab, which
    // keeps the fields countable.
    QStringList rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        for (int c = 1; c < model.columnCount(); ++c)
            cells << model.index(r, c).data().toString();
        rows << cells.join(QLatin1Char('\t'));
    }
    return rows;
}

// Gives the form the content column shows: two upper-case digits a byte with one space between, so
// 0xEE 0x0A becomes "EE 0A". No bytes give an empty text.
QString HexLine(const std::vector<std::uint8_t> &bytes)
{
    QStringList items;
    for (const std::uint8_t b : bytes)
        items << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return items.join(QLatin1Char(' '));
}

// The enumerator's value is used as the model's column index, so the enum's order has to stay the
// order of the columns.
int ColumnOf(inspector::Column column)
{
    return static_cast<int>(column);
}

// Pads with zeros to eight digits, so 7 becomes "00000007", as the parameter and check values
// appear in the rows.
QString Hex8(std::uint32_t value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

// Builds what the server would answer with: type 0x81 and two body bytes, 22 bytes in all with
// header and check. The check is made from `key`, so the row reads as right or wrong depending on
// whether the key box holds the same text.
std::vector<std::uint8_t> Reply(std::u16string_view key, std::uint32_t param = 0x0A0B0C0D)
{
    const std::uint8_t body[] = {0x00, 0x01};
    return protocol::BuildFrame(
        0x81, param, body, sizeof body, protocol::DeriveKeyText(key).keyText);
}

} // namespace

// Works through the real context menu instead of calling the inspector, and compares snapshots of
// the dialog from before and after. The typed IMEI gives the snapshot something that could be
// lost.
TEST(Inspector, OpensFromTheMenuEntryBeforeAboutAndLeavesTheMainWindowAsItWas)
{
    CBrelvaneDlg dlg;
    ASSERT_TRUE(dlg.Create());
    Type(dlg, IDC_IMEI, u"860000000000001");
    const WindowState before = Snapshot(dlg);

    QWidget *window = platform::QtWidget(dlg);
    // The event carries the position twice, in the window's coordinates and in the screen's.
    // sendEvent delivers it before returning, so the popup can be looked up on the next line; a
    // handler that blocked until the menu closed would leave nothing to find there.
    QContextMenuEvent rightClick(
        QContextMenuEvent::Mouse, QPoint(5, 5), window->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(window, &rightClick);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << action->text();
    // indexOf gives -1 for a text that is not there. The ASSERT keeps that out of the index used
    // below, and a missing 关于 entry fails the comparison too, as -1 is not above a found position.
    const qsizetype inspectorAt = texts.indexOf(QStringLiteral("协议解析(&P)..."));
    ASSERT_GE(inspectorAt, 0) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_LT(inspectorAt, texts.indexOf(QStringLiteral("关于 Brelvane(&A)...")));

    // The action is fetched while the menu is open and triggered right after it closes, which
    // stands in for a click on the entry.
    QAction *open = menu->actions()[inspectorAt];
    menu->close();
    open->trigger();

    QWidget *inspectorWindow = nullptr;
    // This test uses the plain dialog class, which gives no access to the inspector, so the window
    // is found by its title among the visible top-level widgets.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->windowTitle() == QStringLiteral("协议解析") && w->isVisible())
            inspectorWindow = w;
    }
    ASSERT_NE(inspectorWindow, nullptr);
    EXPECT_FALSE(inspectorWindow->isModal());
    EXPECT_NE(inspectorWindow->findChild<QTableView *>(), nullptr);
    EXPECT_FALSE(Ended(dlg));
    EXPECT_TRUE(Snapshot(dlg) == before);
}

// Follows one session from end to end: login, a reply in pieces, a connection closed by the
// server, a second connection with a heartbeat, and the saved file. Rows and conversations are
// kept across the reconnection, which is why four rows and two conversations are expected at the
// end.
TEST(Inspector, ListsALoginSessionOverTwoConnectionsAndSavesItAsPcapng)
{
    // Declared ahead of the dialog, so it outlives it. The check near the end relies on it having
    // seen the whole session, the failed save included.
    MessageBoxRecorder boxes;
    testsupport::LoopbackServer server;
    InspectedDialog dlg;
    ASSERT_TRUE(dlg.Create());
    Type(dlg, IDC_IMEI, u"860000000000001");
    Type(dlg, IDC_PSK, u"secret");

    auto peer = Connect(dlg, server);
    ASSERT_NE(peer, nullptr);
    // Noted while the first peer is in use, to be compared later with the port kept in the first
    // conversation.
    const std::uint16_t firstClientPort = peer->ClientPort();
    Click(dlg, IDC_LOGIN);
    // A login frame is 44 bytes: 24 of body and 20 of header and check. Waiting for all of them
    // makes Received() return the whole frame for comparison with the row's content.
    ASSERT_TRUE(peer->WaitForBytes(44));
    const std::vector<std::uint8_t> login = peer->Received();

    // The reply in two receives with other bytes in front; it still makes one frame row.
    const std::vector<std::uint8_t> reply = Reply(u"secret");
    // Nine bytes go out first: two that start no frame and the first 7 of the reply's 22.
    std::vector<std::uint8_t> firstPart = {0xEE, 0xEE};
    firstPart.insert(firstPart.end(), reply.begin(), reply.begin() + 7);
    ASSERT_TRUE(peer->Send(firstPart));
    const QAbstractItemModel &model = dlg.Inspector().Model();
    // Waiting for the EE EE row proves the first part was taken in before the other 15 bytes are
    // sent. Without the wait, TCP could deliver both parts in one receive and the split would go
    // untested.
    ASSERT_TRUE(WaitUntil([&] { return model.rowCount() >= 2; }));
    ASSERT_TRUE(peer->Send(std::vector<std::uint8_t>(reply.begin() + 7, reply.end())));
    ASSERT_TRUE(WaitUntil([&] { return model.rowCount() >= 3; }));

    peer->Reset();
    // The button comes back once the old connection has ended; connecting sooner would find it
    // disabled.
    ASSERT_TRUE(WaitUntil([&] { return dlg.GetDlgItem(IDC_CONNECT)->IsWindowEnabled(); }));
    auto again = Connect(dlg, server);
    ASSERT_NE(again, nullptr);
    Click(dlg, IDC_HEARTBEAT);
    ASSERT_TRUE(again->WaitForBytes(28));
    const std::vector<std::uint8_t> heartbeat = again->Received();
    ASSERT_TRUE(WaitUntil([&] { return model.rowCount() >= 4; }));

    const QStringList rows = RowsWithoutTime(model);
    ASSERT_EQ(rows.size(), 4) << rows.join(QLatin1Char('\n')).toStdString();
    // The three tabs after 正确 enclose two empty cells, request and round trip, which a sent row
    // leaves blank.
    EXPECT_EQ(rows[0], QStringLiteral("发送\t登录\t44\t01020304\t正确\t\t\t") + HexLine(login));
    EXPECT_EQ(rows[1], QStringLiteral("接收\t未识别\t2\t\t\t\t\tEE EE"));
    // The round trip depends on the machine's speed, so the row is compared from both ends and the
    // cells between are looked at separately below.
    EXPECT_TRUE(rows[2].startsWith(QStringLiteral("接收\t0x81\t22\t0A0B0C0D\t正确\t")));
    EXPECT_TRUE(rows[2].endsWith(QLatin1Char('\t') + HexLine(reply)));
    // The reply names the login it answers by the time in the login's row, beside its round trip.
    EXPECT_EQ(model.index(2, ColumnOf(inspector::Column::Request)).data().toString(),
        model.index(0, ColumnOf(inspector::Column::Time)).data().toString());
    EXPECT_FALSE(
        model.index(2, ColumnOf(inspector::Column::RoundTrip)).data().toString().isEmpty());
    EXPECT_EQ(rows[3], QStringLiteral("发送\t心跳\t28\t00000000\t正确\t\t\t") + HexLine(heartbeat));
    const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$"));
    EXPECT_TRUE(time.match(model.index(0, 0).data().toString()).hasMatch());

    // Both connections with their real ports, the first closed by the server.
    const auto &conversations = dlg.Inspector().Capture().Conversations();
    ASSERT_EQ(conversations.size(), 2u);
    EXPECT_EQ(conversations[0].clientPort, firstClientPort);
    EXPECT_EQ(conversations[0].serverPort, server.Port());
    // The address is one number with its first octet in the highest byte.
    EXPECT_EQ(conversations[0].clientAddress, 0x7F000001u);
    EXPECT_TRUE(conversations[0].closed);
    EXPECT_EQ(conversations[1].clientPort, again->ClientPort());
    EXPECT_FALSE(conversations[1].closed);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("session.pcapng"));
    // An empty text means the file was written. The second connection is still open here, so
    // saving does not need a finished session.
    EXPECT_EQ(dlg.Inspector().SaveCapture(platform::FromQString(path)), u"");
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    const std::vector<std::uint8_t> expected = dlg.Inspector().Capture().Pcapng();
    EXPECT_EQ(bytes,
        QByteArray(reinterpret_cast<const char *>(expected.data()),
            static_cast<qsizetype>(expected.size())));
    // The folder in this path does not exist, so the file cannot be created. The failure comes
    // back as text and, as the next check shows, no message box appears.
    EXPECT_FALSE(
        dlg.Inspector()
            .SaveCapture(platform::FromQString(folder.filePath(QStringLiteral("no/such/dir/x"))))
            .empty());
    EXPECT_TRUE(boxes.Shown().empty());
    EndConnection(dlg, *again);
}

// The verdict is fixed when the bytes arrive and is not worked out again when the key box changes.
// The same reply is sent twice with a different key in the box to show both outcomes.
TEST(Inspector, AReplyIsCheckedWithTheKeyInTheBoxWhenItArrives)
{
    testsupport::LoopbackServer server;
    InspectedDialog dlg;
    ASSERT_TRUE(dlg.Create());
    Type(dlg, IDC_PSK, u"secret");
    auto peer = Connect(dlg, server);
    ASSERT_NE(peer, nullptr);
    const QAbstractItemModel &model = dlg.Inspector().Model();

    const std::vector<std::uint8_t> reply = Reply(u"server key");
    ASSERT_TRUE(peer->Send(reply));
    ASSERT_TRUE(WaitUntil([&] { return model.rowCount() == 1; }));
    // The check covers everything before the last four bytes, which are the check itself. The
    // expected value is computed with the box's key, not the one the reply was built with.
    const protocol::FrameCheckValue expected = protocol::FrameCheck(
        reply.data(), reply.size() - 4, protocol::DeriveKeyText(u"secret").keyText);
    // Column 5 is the check, counting from the time at 0.
    EXPECT_EQ(model.index(0, 5).data().toString(),
        QStringLiteral("错误，应为 ") + Hex8(protocol::CheckValueForDisplay(expected)));
    EXPECT_TRUE(model.index(0, 5).data(Qt::BackgroundRole).isValid());

    Type(dlg, IDC_PSK, u"server key");
    ASSERT_TRUE(peer->Send(reply));
    ASSERT_TRUE(WaitUntil([&] { return model.rowCount() == 2; }));
    EXPECT_EQ(model.index(1, 5).data().toString(), QStringLiteral("正确"));
    EXPECT_FALSE(model.index(1, 5).data(Qt::BackgroundRole).isValid());
    // The first row keeps the verdict of its own moment.
    EXPECT_TRUE(model.index(0, 5).data().toString().startsWith(QStringLiteral("错误")));
    EndConnection(dlg, *peer);
}

// Copying is driven by the real key press on the table, and clearing by the real button. Three
// rows arrive first: the heartbeat, its reply and a single stray byte.
TEST(Inspector, CtrlCCopiesTheSelectedRowsWithTitlesAndClearEmptiesTheList)
{
    testsupport::LoopbackServer server;
    InspectedDialog dlg;
    ASSERT_TRUE(dlg.Create());
    auto peer = Connect(dlg, server);
    ASSERT_NE(peer, nullptr);
    Click(dlg, IDC_HEARTBEAT);
    ASSERT_TRUE(peer->Send(Reply(u"", 7)));
    ASSERT_TRUE(peer->Send(std::vector<std::uint8_t> {0x55}));
    const QAbstractItemModel &model = dlg.Inspector().Model();
    ASSERT_TRUE(WaitUntil([&] { return model.rowCount() == 3; }));

    dlg.Inspector().Show();
    inspector::InspectorWindow *window = dlg.Inspector().Window();
    ASSERT_NE(window, nullptr);
    QTableView *table = window->Table();
    // Row 2 is selected before row 1 is added, so the copy has to follow the order of the table
    // and not the order of selection.
    table->selectRow(2);
    table->selectionModel()->select(
        model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Emptied first, so that text left over from earlier cannot pass for the copy.
    QApplication::clipboard()->clear();
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);

    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    // Four parts: the titles, two rows, and the empty text behind the final line break.
    ASSERT_EQ(lines.size(), 4) << QApplication::clipboard()->text().toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("时间\t方向\t类型\t长度\t参数\t校验\t请求\t往返\t内容"));
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        const QStringList fields = lines[i].split(QLatin1Char('\t'));
        ASSERT_EQ(fields.size(), 9);
        EXPECT_EQ(fields[0], model.index(i, 0).data().toString());
        EXPECT_EQ(fields.mid(1).join(QLatin1Char('\t')), RowsWithoutTime(model)[i]);
    }
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\t0x81\t22\t00000007\t正确\t")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("\t55")));
    EXPECT_EQ(lines[3], QString());

    QPushButton *clear = nullptr;
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("清空"))
            clear = button;
    }
    ASSERT_NE(clear, nullptr);
    // Clearing happens within the click, so the count is read at once. The model object stays the
    // same, and the reference taken earlier goes on serving for the row that follows.
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(model.rowCount(), 0);
    // Rows go on arriving after it.
    ASSERT_TRUE(peer->Send(std::vector<std::uint8_t> {0x66}));
    EXPECT_TRUE(WaitUntil([&] { return model.rowCount() == 1; }));
    EndConnection(dlg, *peer);
}
