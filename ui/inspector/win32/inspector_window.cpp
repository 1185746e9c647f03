/*
 * Shows the rows in a virtual list view that holds only a count and asks for text and colour as it
 * draws. The model is shared with the owner of this window: whoever changes it must call
 * RowsChanged next, which brings the count up to date and scrolls if the end was in view. Window
 * messages reach the object through a pointer stored in the window, and button clicks and keys
 * lead from there to clearing, saving and copying.
 */
#include "ui/inspector/win32/inspector_window.h"

#include <algorithm>
#include <vector>

#include <commdlg.h>

#include "platform/dialog/message_box.h"
#include "ui/inspector/placement.h"
#include "ui/inspector/row_text.h"

namespace inspector {
namespace {

constexpr wchar_t kClassName[] = L"BrelvaneInspector";
constexpr int kListId = 100;
constexpr int kClearId = 101;
constexpr int kSaveId = 102;
constexpr int kMargin = 7;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 24;

// The cast relies on wchar_t being 16 bits wide, as it is on Windows. The pointer is good only
// while the string lives unchanged.
const wchar_t *Wide(const std::u16string &text)
{
    return reinterpret_cast<const wchar_t *>(text.c_str());
}

void RegisterClassOnce()
{
    static const bool registered = [] {
        WNDCLASSEXW windowClass {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcW; // replaced per window once it is made
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // The class takes a system colour as its index plus one, so that colour 0 is not read as
        // no brush.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = kClassName;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

COLORREF ColourOf(RowColour colour)
{
    return RGB(colour.red, colour.green, colour.blue);
}

// From edges to position and size: left 100, top 50, right 1100, bottom 470 become 100, 50, 1000,
// 420.
ScreenRect FromRect(const RECT &rect)
{
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

} // namespace

// The window is made hidden, with its controls, and appears only on Show. The model is kept by
// reference and must outlive this object.
InspectorWindow::InspectorWindow(TrafficTableModel &model,
    std::function<std::u16string(std::u16string_view path)> save, HWND owner)
    : m_model(model), m_saveCapture(std::move(save))
{
    RegisterClassOnce();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    m_window = CreateWindowExW(0, kClassName, L"协议解析", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
        CW_USEDEFAULT, 1000, 420, owner, nullptr, instance, nullptr);
    // The pointer goes in before the procedure that reads it. Messages sent during creation went
    // to DefWindowProcW, so none reached OnMessage before the controls were made.
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure));

    NONCLIENTMETRICSW metrics {};
    metrics.cbSize = sizeof metrics;
    // If the metrics can't be read, m_font is not set here and the controls keep their default
    // font.
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        m_font = CreateFontIndirectW(&metrics.lfMessageFont);

    // Owner data: the list keeps a count and asks for each cell it shows.
    m_list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS, 0, 0,
        0, 0, m_window, reinterpret_cast<HMENU>(INT_PTR {kListId}), instance, nullptr);
    ListView_SetExtendedListViewStyle(
        m_list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER);
    for (int c = 0; c < kColumnCount; ++c) {
        const std::u16string title = ColumnTitle(static_cast<Column>(c));
        LVCOLUMNW column {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        column.fmt = RightAligned(static_cast<Column>(c)) ? LVCFMT_RIGHT : LVCFMT_LEFT;
        column.cx = kColumnWidths[c];
        column.pszText = const_cast<wchar_t *>(Wide(title));
        // The subitem number equals the Column value, which lets Notify cast iSubItem straight
        // back to a Column.
        column.iSubItem = c;
        SendMessageW(
            m_list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
    }
    m_clear = CreateWindowExW(0, WC_BUTTONW, L"清空", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 0,
        0, m_window, reinterpret_cast<HMENU>(INT_PTR {kClearId}), instance, nullptr);
    m_save = CreateWindowExW(0, WC_BUTTONW, L"保存抓包...", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0,
        0, 0, 0, m_window, reinterpret_cast<HMENU>(INT_PTR {kSaveId}), instance, nullptr);
    if (m_font != nullptr) {
        for (HWND child : {m_list, m_clear, m_save})
            SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    }
    // The controls were made with no size, so they are placed here rather than at the next resize.
    Layout();
    // Picks up rows the model already held before this window was made.
    RowsChanged(0);
}

InspectorWindow::~InspectorWindow()
{
    if (m_window != nullptr) {
        // DestroyWindow sends messages of its own; with the pointer cleared, Procedure passes them
        // to DefWindowProcW and not to an object being destroyed.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
    // Deleted after the window, since the controls use the font until they are gone.
    if (m_font != nullptr)
        DeleteObject(m_font);
}

void InspectorWindow::Show()
{
    // SW_SHOW would leave a minimised window minimised, so that case needs SW_RESTORE.
    ShowWindow(m_window, IsIconic(m_window) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(m_window);
    SetFocus(m_list);
}

// Call after each change of the model, with the number of rows taken from the front, or 0 if none
// were.
void InspectorWindow::RowsChanged(std::size_t dropped)
{
    const int before = ListView_GetItemCount(m_list);
    const int top = ListView_GetTopIndex(m_list);
    const int perPage = ListView_GetCountPerPage(m_list);
    // Read before the count changes. With 100 rows and 20 to a page, a top row of 80 follows the
    // end (80 + 20 >= 100), while 79 means the operator has scrolled up and the view stays.
    const bool followEnd = before == 0 || top + perPage >= before;
    if (dropped > 0) // the rows selected have moved up: let the operator select again
        ListView_SetItemState(m_list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    const auto count = static_cast<int>(m_model.Size());
    // The flags stop the list from scrolling or repainting by itself. The whole list is then
    // invalidated once, because after trimming the same index shows another row.
    ListView_SetItemCountEx(m_list, count, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    InvalidateRect(m_list, nullptr, FALSE);
    if (followEnd && count > 0)
        ListView_EnsureVisible(m_list, count - 1, FALSE);
}

std::u16string InspectorWindow::SelectionText() const
{
    std::vector<const TrafficRow *> rows;
    // Starting from -1 searches from the top, and -1 comes back when no selected row is left, so
    // the rows are gathered in table order.
    for (int i = ListView_GetNextItem(m_list, -1, LVNI_SELECTED); i >= 0;
         i = ListView_GetNextItem(m_list, i, LVNI_SELECTED)) {
        if (static_cast<std::size_t>(i) < m_model.Size())
            rows.push_back(&m_model.Row(static_cast<std::size_t>(i)));
    }
    return TabSeparated(rows);
}

LRESULT CALLBACK InspectorWindow::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto *window = reinterpret_cast<InspectorWindow *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // The pointer is null once the destructor has cleared it.
    if (window == nullptr)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    return window->OnMessage(message, wParam, lParam);
}

LRESULT InspectorWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        Layout();
        return 0;
    // Keeps the window from being dragged smaller than 320 by 160, frame included.
    case WM_GETMINMAXINFO: {
        auto *limits = reinterpret_cast<MINMAXINFO *>(lParam);
        limits->ptMinTrackSize = {320, 160};
        return 0;
    }
    case WM_CLOSE: // hidden, not destroyed: it opens again as it was
        ShowWindow(m_window, SW_HIDE);
        return 0;
    case WM_COMMAND:
        // The model is emptied first and the list told next, so its count falls to 0 and it asks
        // for no row that is gone.
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kClearId) {
            m_model.Clear();
            RowsChanged(0);
        } else if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kSaveId) {
            AskAndSave();
        }
        return 0;
    case WM_NOTIFY:
        return Notify(*reinterpret_cast<const NMHDR *>(lParam));
    default:
        return DefWindowProcW(m_window, message, wParam, lParam);
    }
}

LRESULT InspectorWindow::Notify(const NMHDR &header)
{
    // Also drops what arrives while the list is still being created, when m_list is not yet set.
    if (header.hwndFrom != m_list)
        return 0;
    switch (header.code) {
    case LVN_GETDISPINFOW: {
        auto &info = const_cast<NMLVDISPINFOW &>(reinterpret_cast<const NMLVDISPINFOW &>(header));
        // The list may still ask by its old count after the model has been trimmed or cleared, so
        // the index is checked against the model each time.
        if ((info.item.mask & LVIF_TEXT) == 0 || info.item.iItem < 0
            || static_cast<std::size_t>(info.item.iItem) >= m_model.Size())
            return 0;
        const TrafficRow &row = m_model.Row(static_cast<std::size_t>(info.item.iItem));
        const auto column = static_cast<Column>(info.item.iSubItem);
        m_cell = column == Column::Content ? ShownContent(row, kShownContentBytes)
                                           : CellText(row, column);
        // The list copies the text into its own buffer when it has one; otherwise it reads ours
        // until it asks again.
        if (info.item.pszText != nullptr && info.item.cchTextMax > 0) {
            // One place is kept for the terminator: a buffer of 260 takes at most 259 characters,
            // and longer text is cut.
            const std::size_t count
                = std::min(m_cell.size(), static_cast<std::size_t>(info.item.cchTextMax - 1));
            std::copy_n(m_cell.begin(), count, reinterpret_cast<char16_t *>(info.item.pszText));
            info.item.pszText[count] = L'\0';
        }
        return 0;
    }
    case NM_CUSTOMDRAW: {
        auto &draw = const_cast<NMLVCUSTOMDRAW &>(reinterpret_cast<const NMLVCUSTOMDRAW &>(header));
        // The list reports single items only if this first stage asks for it; without this answer
        // the row colours below would never be set.
        if (draw.nmcd.dwDrawStage == CDDS_PREPAINT)
            return CDRF_NOTIFYITEMDRAW;
        if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
            const auto item = static_cast<std::size_t>(draw.nmcd.dwItemSpec);
            if (item < m_model.Size()) {
                // A row without a colour of its own keeps the list's background.
                if (const std::optional<RowColour> colour = RowBackground(m_model.Row(item)))
                    draw.clrTextBk = ColourOf(*colour);
            }
        }
        return CDRF_DODEFAULT;
    }
    case LVN_KEYDOWN: {
        const auto &key = reinterpret_cast<const NMLVKEYDOWN &>(header);
        // The high bit of GetKeyState tells that Ctrl is held down.
        if (key.wVKey == 'C' && (GetKeyState(VK_CONTROL) & 0x8000) != 0)
            Copy();
        else if (key.wVKey == 'A' && (GetKeyState(VK_CONTROL) & 0x8000) != 0)
            ListView_SetItemState(m_list, -1, LVIS_SELECTED, LVIS_SELECTED);
        return 0;
    }
    default:
        return 0;
    }
}

void InspectorWindow::Layout()
{
    RECT client {};
    GetClientRect(m_window, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    // In a client area 400 high the buttons start at 400 - 7 - 24 = 369 and the list is 362 high.
    // At 20 the sum is negative, so the buttons stay at 7 and the list shrinks to 0.
    const int buttonsTop = std::max(height - kMargin - kButtonHeight, kMargin);
    MoveWindow(m_list, 0, 0, width, std::max(buttonsTop - kMargin, 0), TRUE);
    MoveWindow(
        m_save, width - kMargin - kButtonWidth, buttonsTop, kButtonWidth, kButtonHeight, TRUE);
    // At a width of 984 the save button starts at 889 and this one at 794, ending at 882, one
    // margin short of it.
    MoveWindow(m_clear, width - 2 * (kMargin + kButtonWidth), buttonsTop, kButtonWidth,
        kButtonHeight, TRUE);
}

void InspectorWindow::Copy()
{
    const std::u16string text = SelectionText();
    // The clipboard's text has Windows line breaks.
    std::u16string crlf;
    // Puts a carriage return before each line feed, so this expects text that has only line feeds.
    for (const char16_t c : text) {
        if (c == u'\n')
            crlf += u'\r';
        crlf += c;
    }
    if (!OpenClipboard(m_window))
        return;
    EmptyClipboard();
    // In bytes and with the terminator, which CF_UNICODETEXT requires: 5 characters take 12 bytes.
    const std::size_t bytes = (crlf.size() + 1) * sizeof(char16_t);
    // The clipboard needs movable memory, which has to be locked to get an address and unlocked
    // before it is handed over.
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void *target = GlobalLock(memory)) {
            std::copy_n(crlf.c_str(), crlf.size() + 1, static_cast<char16_t *>(target));
            GlobalUnlock(memory);
            // On success the system owns the memory and it must not be freed here; only on failure
            // does it remain ours.
            if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr)
                GlobalFree(memory);
        } else {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
}

void InspectorWindow::AskAndSave()
{
    // Both the name first offered and the buffer that receives the chosen path.
    wchar_t path[MAX_PATH] = L"brelvane.pcapng";
    OPENFILENAMEW dialog {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = m_window;
    // Pairs of label and pattern, ended by an empty string: the literal's own terminator supplies
    // the second null.
    dialog.lpstrFilter = L"pcapng (*.pcapng)\0*.pcapng\0";
    dialog.lpstrFile = path;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrTitle = L"保存抓包";
    dialog.lpstrDefExt = L"pcapng";
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    // Zero also when the operator cancels, so nothing is written and no message appears.
    if (!GetSaveFileNameW(&dialog))
        return;
    const std::u16string failure = m_saveCapture(reinterpret_cast<const char16_t *>(path));
    if (!failure.empty())
        platform::ShowMessageBox(reinterpret_cast<platform::WindowHandle>(m_window), failure);
}

void OpenBeside(HWND window, HWND mainWindow)
{
    // The handle given may be a child window; the placement needs the frame of the top-level
    // window around it.
    HWND main = GetAncestor(mainWindow, GA_ROOT);
    RECT mainFrame {};
    RECT frame {};
    if (main == nullptr || !GetWindowRect(main, &mainFrame) || !GetWindowRect(window, &frame))
        return;
    // The monitor that holds most of the main window, and of it the area free of task bars.
    MONITORINFO monitor {};
    monitor.cbSize = sizeof monitor;
    // If the monitor can't be read, the placement rule is given an empty work area.
    if (!GetMonitorInfoW(MonitorFromRect(&mainFrame, MONITOR_DEFAULTTONEAREST), &monitor))
        monitor.rcWork = {};
    // Window rectangles are frames, as the rule takes them.
    const ScreenRect placed = PlaceBeside(FromRect(mainFrame), frame.right - frame.left,
        frame.bottom - frame.top, FromRect(monitor.rcWork));
    // Moves and sizes only: the window keeps its place in the stacking order and is not activated,
    // which is left to Show.
    SetWindowPos(window, nullptr, placed.x, placed.y, placed.width, placed.height,
        SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace inspector
