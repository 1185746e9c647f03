// The 协议解析 window on Windows: a virtual report-view list with the table's columns, whose cells
// read as the shared row texts; Ctrl+C copies the selected rows with the titles, 清空 empties it,
// a flood far past the table's bound is only a count to the list, the capture is saved, and the
// window opens beside the main one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/dialog/win32/dialog_window.h"
#include "protocol/frame.h"
#include "res/resource.h"
#include "tests/support/loopback_server.h"
#include "tests/ui/main_dialog_driver.h"
#include "ui/inspector/inspector.h"
#include "ui/inspector/placement.h"
#include "ui/inspector/row_text.h"
#include "ui/inspector/win32/inspector_window.h"
#include "ui/main_dialog.h"

using namespace dialogtest;
using namespace uitest;
using inspector::Column;

namespace {

// Opens the inspector's window from the main dialog's system menu and questions its list with
// plain list-view messages, comparing the answers with the inspector's model, the shared row texts
// and the clipboard. Traffic comes either from the dialog's buttons over a loopback connection or
// straight into its tap. Tests that use the buttons wait until the list or the model has the
// frames before reading them; the flood test takes the reports itself instead. The derived dialog
// only opens the two members the tests need.
class InspectedDialog : public CBrelvaneDlg
{
public:
    inspector::Inspector &Inspector() { return *m_inspector; }
    net::TrafficTap &Tap() { return m_tap; }
};

// For an owner-data list this is the count the window last gave the control, not a number of
// stored rows, so it shows whether the window has told the list about the model's changes.
int ItemCount(HWND list)
{
    return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
}

// A cell as the list gives it to anyone who asks, screen readers included.
std::u16string Cell(HWND list, int item, Column column)
{
    wchar_t text[1024] = {};
    LVITEMW request {};
    request.iSubItem = static_cast<int>(column);
    request.pszText = text;
    request.cchTextMax = 1024;
    const auto length = SendMessageW(
        list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&request));
    // The message returns the characters copied without the terminator, and wchar_t is 16 bits
    // wide on Windows, so the buffer reads as UTF-16. A cell of more than 1023 characters would
    // come back cut.
    return {reinterpret_cast<const char16_t *>(text), static_cast<std::size_t>(length)};
}

std::vector<std::u16string> Headings(HWND list)
{
    std::vector<std::u16string> headings;
    // Nothing tells the number of columns beforehand: the loop ends at the first index for which
    // the control has no column, so the size of the result is the column count.
    for (int c = 0;; ++c) {
        wchar_t text[64] = {};
        LVCOLUMNW column {};
        column.mask = LVCF_TEXT;
        column.pszText = text;
        column.cchTextMax = 64;
        if (!SendMessageW(
                list, LVM_GETCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column)))
            break;
        headings.emplace_back(reinterpret_cast<const char16_t *>(text));
    }
    return headings;
}

void SelectOnly(HWND list, int item)
{
    LVITEMW state {};
    state.stateMask = LVIS_SELECTED;
    state.state = 0;
    // Item -1 means all items. Clearing them first matters because setting the state of one item
    // leaves the others selected; the mask keeps focus and other states as they are.
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    state.state = LVIS_SELECTED;
    SendMessageW(
        list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&state));
}

// Ctrl+C as the keyboard gives it to the list with the focus.
void PressCtrlC(HWND list)
{
    SetFocus(list);
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    const BYTE control = keys[VK_CONTROL];
    // A key message does not say whether Ctrl is down; code that asks GetKeyState reads this
    // thread's key table, where the high bit 0x80 means pressed. The message is sent, not posted,
    // so it has been handled before the old value goes back, and later input does not see Ctrl
    // held.
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    SendMessageW(list, WM_KEYDOWN, 'C', 1);
    keys[VK_CONTROL] = control;
    SetKeyboardState(keys);
}

// Empty when the clipboard cannot be opened or holds no Unicode text. The data handle stays the
// clipboard's, so it is unlocked but not freed, and the text is copied before the clipboard
// closes.
std::u16string ClipboardText()
{
    std::u16string text;
    if (!OpenClipboard(nullptr))
        return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto *chars = static_cast<const char16_t *>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// Each call is a fresh menu choice, also when the window is already open. The window must exist
// once the choice returns, since the pointer is used unchecked.
inspector::InspectorWindow &OpenInspector(InspectedDialog &dlg)
{
    ChooseSystemMenuEntry(dlg, IDM_INSPECTOR);
    return *dlg.Inspector().Window();
}

} // namespace

TEST(InspectorListView, ShowsEachFrameAsTheTablesRowWithItsColumns)
{
    MessageBoxRecorder boxes;
    testsupport::LoopbackServer server;
    InspectedDialog dlg;
    ASSERT_TRUE(dlg.Create());
    Type(dlg, IDC_IMEI, u"860000000000001");
    auto peer = Connect(dlg, server);
    ASSERT_NE(peer, nullptr);
    Click(dlg, IDC_LOGIN);
    ASSERT_TRUE(peer->WaitForBytes(44));

    // The login went out before the window was first opened, so its row also shows that earlier
    // traffic is listed.
    HWND list = OpenInspector(dlg).List();
    ASSERT_TRUE(IsWindowVisible(OpenInspector(dlg).Handle()));
    // An owner-data list stores no cell texts and asks its parent for them, so reading a cell runs
    // the window's own code.
    EXPECT_NE(GetWindowLongPtrW(list, GWL_STYLE) & LVS_OWNERDATA, 0);
    EXPECT_NE(GetWindowLongPtrW(list, GWL_STYLE) & LVS_REPORT, 0);
    ASSERT_TRUE(WaitUntil([&] { return ItemCount(list) == 1; }));

    const std::vector<std::u16string> headings = Headings(list);
    ASSERT_EQ(headings.size(), static_cast<std::size_t>(inspector::kColumnCount));
    EXPECT_EQ(Utf8(headings.front()), "时间");
    EXPECT_EQ(Utf8(headings.back()), "内容");
    EXPECT_EQ(Utf8(Cell(list, 0, Column::Direction)), "发送");
    EXPECT_EQ(Utf8(Cell(list, 0, Column::Length)), "44");
    EXPECT_EQ(Utf8(Cell(list, 0, Column::Content).substr(0, 6)), "F9 9F ");

    const inspector::TrafficRow &row = dlg.Inspector().Model().Row(0);
    for (int c = 0; c < inspector::kColumnCount; ++c) {
        const auto column = static_cast<Column>(c);
        SCOPED_TRACE(Utf8(headings[static_cast<std::size_t>(c)]));
        EXPECT_EQ(Utf8(Cell(list, 0, column)),
            Utf8(column == Column::Content
                    ? inspector::ShownContent(row, inspector::kShownContentBytes)
                    : inspector::CellText(row, column)));
    }
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST(InspectorListView, CtrlCCopiesTheSelectedRowsWithTitlesAndClearEmptiesTheList)
{
    testsupport::LoopbackServer server;
    InspectedDialog dlg;
    ASSERT_TRUE(dlg.Create());
    auto peer = Connect(dlg, server);
    ASSERT_NE(peer, nullptr);
    Click(dlg, IDC_HEARTBEAT);
    Click(dlg, IDC_HEARTBEAT);
    // Two heartbeats of 28 bytes each.
    ASSERT_TRUE(peer->WaitForBytes(56));
    inspector::InspectorWindow &window = OpenInspector(dlg);
    HWND list = window.List();
    ASSERT_TRUE(WaitUntil([&] { return ItemCount(list) == 2; }));

    // The second of two rows, so that copying everything would not match the expected text.
    SelectOnly(list, 1);
    PressCtrlC(list);
    const std::u16string expected = inspector::TabSeparated({&dlg.Inspector().Model().Row(1)});
    EXPECT_EQ(Utf8(window.SelectionText()), Utf8(expected));
    std::u16string crlf;
    // The shared text ends its lines with \n while the clipboard gets \r\n: "a\tb\n" must arrive
    // as "a\tb\r\n". SelectionText itself keeps the bare \n.
    for (const char16_t c : expected) {
        if (c == u'\n')
            crlf += u'\r';
        crlf += c;
    }
    EXPECT_EQ(Utf8(ClipboardText()), Utf8(crlf));

    // The click is handled before SendMessage returns, so the count needs no waiting. The
    // heartbeat after it shows that an emptied list still takes new rows.
    SendMessageW(window.ClearButton(), BM_CLICK, 0, 0);
    EXPECT_EQ(ItemCount(list), 0);
    Click(dlg, IDC_HEARTBEAT);
    EXPECT_TRUE(WaitUntil([&] { return ItemCount(list) == 1; }));
}

// Past the table's bound the oldest rows go; the list only ever holds the count, and a view left
// at the end stays there.
TEST(InspectorListView, AFloodFarPastTheBoundIsACountThatFollowsTheEnd)
{
    InspectedDialog dlg;
    ASSERT_TRUE(dlg.Create());
    HWND list = OpenInspector(dlg).List();
    std::vector<std::uint8_t> frame(28, 0);
    frame[0] = 0xF9;
    frame[1] = 0x9F;
    frame[2] = 0x03;
    frame[4] = 0x08;
    frame[16] = 0x40;
    frame[17] = 0x04;
    // A fifth more than the bound: were the bound 1000, 1200 frames would go in and at least 200
    // would have to be dropped.
    const std::size_t count = inspector::kMaxRows + inspector::kMaxRows / 5;
    for (std::size_t i = 0; i < count; ++i)
        dlg.Tap().Received(frame.data(), frame.size());
    // Takes the waiting reports at once on this thread, so the checks below need not wait for
    // them.
    dlg.Inspector().TakeReports();

    const std::size_t kept = dlg.Inspector().Model().Size();
    EXPECT_LE(kept, inspector::kMaxRows);
    // Each frame is either kept or counted as dropped. How far below the bound the model trims
    // itself is left open.
    EXPECT_EQ(kept + dlg.Inspector().Model().Dropped(), count);
    EXPECT_EQ(ItemCount(list), static_cast<int>(kept));
    const auto top = static_cast<int>(SendMessageW(list, LVM_GETTOPINDEX, 0, 0));
    const auto perPage = static_cast<int>(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0));
    // The last row is in view when the first visible index plus the rows per page reaches the
    // count: with 1000 items and 20 to a page, the top index must be at least 980.
    EXPECT_GE(top + perPage, ItemCount(list));
    EXPECT_EQ(Utf8(Cell(list, ItemCount(list) - 1, Column::Direction)), "接收");
}

TEST(InspectorListView, TheCaptureIsSavedAndAFolderThatIsNotThereIsSaidSo)
{
    testsupport::LoopbackServer server;
    InspectedDialog dlg;
    ASSERT_TRUE(dlg.Create());
    auto peer = Connect(dlg, server);
    ASSERT_NE(peer, nullptr);
    Click(dlg, IDC_HEARTBEAT);
    ASSERT_TRUE(peer->WaitForBytes(28));
    ASSERT_TRUE(WaitUntil([&] { return dlg.Inspector().Model().Size() == 1; }));

    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    // GetTempPathW ends the folder with a backslash, so the name follows directly.
    const std::u16string path
        = reinterpret_cast<const char16_t *>(folder) + std::u16string(u"brelvane-inspector.pcapng");
    ASSERT_EQ(Utf8(dlg.Inspector().SaveCapture(path)), "");
    std::vector<std::uint8_t> saved;
    if (FILE *file = _wfopen(reinterpret_cast<const wchar_t *>(path.c_str()), L"rb")) {
        // An int, so that a byte 0xFF in the file is not taken for EOF. If the file does not open,
        // the bytes stay empty and the comparison below fails.
        int c = 0;
        while ((c = std::fgetc(file)) != EOF)
            saved.push_back(static_cast<std::uint8_t>(c));
        std::fclose(file);
    }
    DeleteFileW(reinterpret_cast<const wchar_t *>(path.c_str()));
    // Pcapng is asked again here, so the comparison relies on no traffic arriving since the save
    // and on equal captures giving equal bytes.
    EXPECT_EQ(saved, dlg.Inspector().Capture().Pcapng());

    // SaveCapture returns the error's text, empty on success.
    EXPECT_FALSE(dlg.Inspector()
                     .SaveCapture(reinterpret_cast<const char16_t *>(folder)
                         + std::u16string(u"no\\such\\folder\\x.pcapng"))
                     .empty());
}

// Each time it opens, the window goes beside the main window on the main window's monitor: to its
// right, top aligned, where there is room, else to its left; once open it stays where it is put.
TEST(InspectorListView, OpensBesideTheMainWindowOnItsMonitor)
{
    InspectedDialog dlg;
    ASSERT_TRUE(dlg.Create());
    HWND main = platform::HwndOf(dlg.GetSafeHwnd());
    HWND window = OpenInspector(dlg).Handle();
    // Closing must leave the window alive, because this handle is sized here and used again after
    // each reopening.
    SendMessageW(window, WM_CLOSE, 0, 0);
    // A size that fits beside the main window on either side of a small screen (or the least the
    // window takes).
    SetWindowPos(window, nullptr, 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT own {};
    GetWindowRect(window, &own);
    const int width = own.right - own.left;

    RECT frame {};
    GetWindowRect(main, &frame);
    const int mainWidth = frame.right - frame.left;
    MONITORINFO monitor {};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(main, MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT work = monitor.rcWork;
    // The 10 is the margin the cases leave at the screen's edge. With a main window 600 wide, an
    // inspector 200 wide and a gap of 8, the pair needs 10 + 600 + 8 + 200 = 818.
    if (work.right - work.left < mainWidth + width + inspector::kPlacementGap + 10)
        GTEST_SKIP() << "the screen (" << work.right - work.left
                     << " wide) is too small for the main window and one beside it";

    struct Case
    {
        const char *name;
        int mainLeft;
        bool right;
    };
    // The second case leaves only 10 pixels to the right of the main window, too few for the
    // inspector, so it has to go left.
    const Case cases[] = {
        {"room on the right", static_cast<int>(work.left) + 10, true},
        {"at the screen's right edge", static_cast<int>(work.right) - mainWidth - 10, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetWindowPos(main, nullptr, c.mainLeft, work.top + 20, 0, 0,
            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Read again after the move, since the expected edges are reckoned from the main window's
        // new place.
        GetWindowRect(main, &frame);
        OpenInspector(dlg);
        ASSERT_TRUE(IsWindowVisible(window));
        RECT beside {};
        GetWindowRect(window, &beside);
        EXPECT_EQ(beside.top, frame.top);
        EXPECT_EQ(beside.right - beside.left, width);
        if (c.right)
            EXPECT_EQ(beside.left, frame.right + inspector::kPlacementGap);
        else
            EXPECT_EQ(beside.right, frame.left - inspector::kPlacementGap);

        // Moved by the operator while open, it stays where it was put when asked for again.
        SetWindowPos(
            window, nullptr, work.left, work.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        OpenInspector(dlg);
        GetWindowRect(window, &beside);
        EXPECT_EQ(beside.left, work.left);
        // Closed so that the next case opens it anew; left open, it would keep its place and not
        // follow the main window.
        SendMessageW(window, WM_CLOSE, 0, 0);
    }
}
