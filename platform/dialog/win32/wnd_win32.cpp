// Control calls on USER32 windows, on the window thread.
#include <string>

#include "platform/dialog/window_calls.h"

#include "platform/dialog/win32/dialog_window.h"

namespace platform::native {
namespace {

const wchar_t *Wide(const std::u16string &text)
{
    return reinterpret_cast<const wchar_t *>(text.c_str());
}

// Whether the box's view shows its last line.
bool ShowsTheEnd(HWND box)
{
    SCROLLINFO info {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    if (!GetScrollInfo(box, SB_VERT, &info) || info.nPage == 0)
        return true;
    return info.nPos + static_cast<int>(info.nPage) > info.nMax;
}

} // namespace

bool IsWindowThread(WindowHandle window)
{
    return GetWindowThreadProcessId(HwndOf(window), nullptr) == GetCurrentThreadId();
}

void SetText(WindowHandle window, std::u16string_view text)
{
    SetWindowTextW(HwndOf(window), Wide(std::u16string(text)));
}

std::u16string Text(WindowHandle window)
{
    HWND hwnd = HwndOf(window);
    const int length = GetWindowTextLengthW(hwnd);
    if (length <= 0)
        return {};
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    const int copied = GetWindowTextW(hwnd, reinterpret_cast<wchar_t *>(text.data()), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

void Enable(WindowHandle window, bool enable)
{
    EnableWindow(HwndOf(window), enable ? TRUE : FALSE);
}

bool IsEnabled(WindowHandle window)
{
    return IsWindowEnabled(HwndOf(window)) != FALSE;
}

bool IsChecked(WindowHandle button)
{
    return SendMessageW(HwndOf(button), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SetChecked(WindowHandle button, bool checked)
{
    SendMessageW(HwndOf(button), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

CRect WindowRect(WindowHandle window)
{
    RECT rect {};
    ::GetWindowRect(HwndOf(window), &rect);
    return {rect.left, rect.top, rect.right, rect.bottom};
}

void SetWindowRect(WindowHandle window, const CRect &rect)
{
    ::SetWindowPos(HwndOf(window), nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
        SWP_NOZORDER | SWP_NOACTIVATE);
}

// One EM_REPLACESEL at the end, with the operator's selection put back after it. The view stays
// on the line the operator scrolled to, unless it showed the end, which it then follows.
void AppendToEdit(WindowHandle window, std::u16string_view text)
{
    if (text.empty())
        return;
    HWND box = HwndOf(window);
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const auto firstLine = static_cast<int>(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0));
    const bool followEnd = ShowsTheEnd(box);

    const int length = GetWindowTextLengthW(box);
    SendMessageW(box, EM_SETSEL, length, length);
    const std::u16string appended(text);
    SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(Wide(appended)));
    SendMessageW(box, EM_SETSEL, start, end);

    if (followEnd) {
        SendMessageW(box, WM_VSCROLL, SB_BOTTOM, 0);
    } else {
        const auto nowFirst = static_cast<int>(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0));
        SendMessageW(box, EM_LINESCROLL, 0, firstLine - nowFirst);
    }
}

} // namespace platform::native
