// Driving dialogs in tests on USER32 without a display: each control gets the messages the system
// sends it when a person uses it, and waits pump the thread's messages through the dialog manager.
#include <algorithm>
#include <thread>

#include "tests/platform/dialog/dialog_test_support.h"

#include "platform/dialog/win32/dialog_window.h"
#include "platform/dialog/window_calls.h"

namespace dialogtest {
namespace {

HWND Hwnd(platform::CWnd &window)
{
    return platform::HwndOf(window.GetSafeHwnd());
}

HWND Item(platform::CDialogEx &dialog, int id)
{
    return Hwnd(*dialog.GetDlgItem(id));
}

// One message as the thread's loop would take it: a dialog's keys go through the dialog manager.
void Dispatch(MSG &message)
{
    HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (root != nullptr && IsDialogMessageW(root, &message))
        return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

// A key as the keyboard delivers it to the window with the focus, down then up; the thread's loop
// passes each through the dialog manager, which translates the down into the character it types.
void PostKey(HWND target, UINT virtualKey, LPARAM extended = 0)
{
    PostMessageW(target, WM_KEYDOWN, virtualKey, 1 | extended);
    PostMessageW(target, WM_KEYUP, virtualKey, static_cast<LPARAM>(0xC0000001) | extended);
    ProcessEvents();
}

void PostKey(HWND target, Key key)
{
    switch (key) {
    case Key::Enter:
        PostKey(target, VK_RETURN);
        return;
    case Key::KeypadEnter: // VK_RETURN with the extended-key bit
        PostKey(target, VK_RETURN, 0x01000000);
        return;
    case Key::Escape:
        PostKey(target, VK_ESCAPE);
        return;
    }
}

std::u16string TextOf(HWND window)
{
    return platform::native::Text(platform::HandleOf(window));
}

std::u16string ClassOf(HWND window)
{
    wchar_t name[64] = {};
    const int length = GetClassNameW(window, name, 64);
    return {
        reinterpret_cast<const char16_t *>(name), static_cast<std::size_t>(std::max(length, 0))};
}

BOOL CALLBACK CollectChild(HWND child, LPARAM children)
{
    reinterpret_cast<std::vector<HWND> *>(children)->push_back(child);
    return TRUE;
}

std::vector<HWND> Children(HWND window)
{
    std::vector<HWND> children;
    EnumChildWindows(window, &CollectChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

// A message box is a visible dialog with the system's text control, which no template of ours has.
constexpr int kMessageBoxTextId = 0xFFFF;

BOOL CALLBACK FindMessageBox(HWND window, LPARAM found)
{
    if (IsWindowVisible(window) && ClassOf(window) == u"#32770"
        && GetDlgItem(window, kMessageBoxTextId) != nullptr) {
        *reinterpret_cast<bool *>(found) = true;
        return FALSE;
    }
    return TRUE;
}

} // namespace

void Click(platform::CDialogEx &dialog, int id)
{
    SendMessageW(Item(dialog, id), BM_CLICK, 0, 0);
}

void Type(platform::CDialogEx &dialog, int id, std::u16string_view text)
{
    const std::u16string typed(text);
    SendMessageW(Item(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
}

void PressKey(platform::CDialogEx &dialog, int id, Key key)
{
    HWND target = Item(dialog, id);
    // As Tab would move it, so that a push button given the focus becomes the default one; the
    // dialog manager then selects an edit box's whole text, where a click would have left the
    // caret, so the box's selection is put back.
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(
        target, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    SendMessageW(Hwnd(dialog), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
    SendMessageW(target, EM_SETSEL, start, end);
    PostKey(target, key);
}

bool Ended(platform::CDialogEx &dialog)
{
    const platform::DialogWindow *window = dialog.Window();
    return window == nullptr || window->ended || !IsWindowVisible(window->hwnd.load());
}

int Result(platform::CDialogEx &dialog)
{
    return static_cast<int>(dialog.Window()->result);
}

void PressCloseBox(platform::CDialogEx &dialog)
{
    SendMessageW(Hwnd(dialog), WM_SYSCOMMAND, SC_CLOSE, 0);
}

bool HasIcon(platform::CDialogEx &dialog)
{
    return SendMessageW(Hwnd(dialog), WM_GETICON, ICON_BIG, 0) != 0
        && SendMessageW(Hwnd(dialog), WM_GETICON, ICON_SMALL, 0) != 0;
}

void Select(platform::CDialogEx &dialog, int id, int start, int end)
{
    SendMessageW(Item(dialog, id), EM_SETSEL, static_cast<WPARAM>(start), end);
}

std::u16string SelectedText(platform::CDialogEx &dialog, int id)
{
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(Item(dialog, id), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
        reinterpret_cast<LPARAM>(&end));
    return Text(dialog, id).substr(start, end - start);
}

void PressCtrlEnd(platform::CDialogEx &dialog, int id)
{
    HWND box = Item(dialog, id);
    SetFocus(box);
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    const BYTE control = keys[VK_CONTROL];
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    SendMessageW(box, WM_KEYDOWN, VK_END, 1);
    keys[VK_CONTROL] = control;
    SetKeyboardState(keys);
    ProcessEvents();
}

ScrollPosition VerticalScroll(platform::CDialogEx &dialog, int id)
{
    SCROLLINFO info {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    if (!GetScrollInfo(Item(dialog, id), SB_VERT, &info))
        return {};
    const int page = static_cast<int>(std::max<UINT>(info.nPage, 1));
    return {info.nPos, std::max(info.nMax - page + 1, 0)};
}

void ScrollTo(platform::CDialogEx &dialog, int id, int value)
{
    HWND box = Item(dialog, id);
    const auto first = static_cast<int>(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0));
    SendMessageW(box, EM_LINESCROLL, 0, value - first);
}

std::vector<std::u16string> SystemMenuTexts(platform::CDialogEx &dialog)
{
    std::vector<std::u16string> texts;
    HMENU menu = GetSystemMenu(Hwnd(dialog), FALSE);
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[128] = {};
        const int length = GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
        texts.emplace_back(reinterpret_cast<const char16_t *>(text),
            static_cast<std::size_t>(std::max(length, 0)));
    }
    return texts;
}

// The menu sends the window WM_SYSCOMMAND with the entry's command, which is all choosing it does.
void ChooseSystemMenuEntry(platform::CDialogEx &dialog, platform::UINT command)
{
    SendMessageW(Hwnd(dialog), WM_SYSCOMMAND, command, 0);
}

void ProcessEvents()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        Dispatch(message);
}

bool WaitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        ProcessEvents();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

std::u16string WindowTitle(platform::WindowHandle window)
{
    return TextOf(platform::HwndOf(window));
}

// The key goes to the control with the focus, as the keyboard's would; the window's own modal loop
// passes it through the dialog manager.
void PressKeyIn(platform::WindowHandle window, Key key)
{
    HWND hwnd = platform::HwndOf(window);
    HWND focus = GetFocus();
    PostKey(focus != nullptr && IsChild(hwnd, focus) ? focus : hwnd, key);
}

std::vector<std::u16string> ChildTexts(platform::WindowHandle window)
{
    std::vector<std::u16string> texts;
    for (HWND child : Children(platform::HwndOf(window)))
        texts.push_back(TextOf(child));
    return texts;
}

bool ClickButton(platform::WindowHandle window, std::u16string_view text)
{
    for (HWND child : Children(platform::HwndOf(window))) {
        if (ClassOf(child) == u"Button" && TextOf(child) == text) {
            SendMessageW(child, BM_CLICK, 0, 0);
            return true;
        }
    }
    return false;
}

bool WaitCursorShown()
{
    HCURSOR cursor = GetCursor();
    return cursor != nullptr && cursor == LoadCursorW(nullptr, IDC_WAIT);
}

bool MessageBoxUp()
{
    bool found = false;
    EnumThreadWindows(GetCurrentThreadId(), &FindMessageBox, reinterpret_cast<LPARAM>(&found));
    return found;
}

} // namespace dialogtest
