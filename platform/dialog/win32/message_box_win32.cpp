// Message boxes with MessageBoxW. For a test's hook the box itself is found while it is up (the
// dialog the call creates), read, and closed with its OK button, inside its own modal loop.
#include <string>
#include <utility>

#include "platform/dialog/message_box.h"
#include "platform/dialog/window_calls.h"

#include "platform/dialog/win32/dialog_window.h"

namespace platform {
namespace {

// The message box's text is the static control of this id, on Windows and on wine alike.
constexpr int kMessageBoxTextId = 0xFFFF;

MessageBoxHook &Hook()
{
    static MessageBoxHook hook;
    return hook;
}

std::u16string TextOf(HWND hwnd)
{
    return native::Text(HandleOf(hwnd));
}

// The box being watched on this thread: the first dialog created during the call.
thread_local HWND t_box = nullptr;
thread_local bool t_handled = false;

LRESULT CALLBACK WatchCreation(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND && t_box == nullptr) {
        const auto *create = reinterpret_cast<const CBT_CREATEWNDW *>(lParam);
        // The dialog class, by its atom.
        if (create->lpcs->lpszClass == reinterpret_cast<LPCWSTR>(ULONG_PTR {32770}))
            t_box = reinterpret_cast<HWND>(wParam);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

BOOL CALLBACK AddButton(HWND child, LPARAM shownPointer)
{
    wchar_t className[16] = {};
    GetClassNameW(child, className, 16);
    if (lstrcmpiW(className, L"Button") == 0 && IsWindowVisible(child)) {
        auto &shown = *reinterpret_cast<ShownMessageBox *>(shownPointer);
        ++shown.buttonCount;
        shown.buttonTexts.push_back(TextOf(child));
    }
    return TRUE;
}

void CALLBACK WatchForBox(HWND, UINT, UINT_PTR, ::DWORD)
{
    if (t_handled || t_box == nullptr || !IsWindowVisible(t_box))
        return;
    t_handled = true;
    ShownMessageBox shown {TextOf(GetDlgItem(t_box, kMessageBoxTextId)), TextOf(t_box), 0, {}};
    EnumChildWindows(t_box, &AddButton, reinterpret_cast<LPARAM>(&shown));
    // Copied first: the hook may replace itself.
    const MessageBoxHook hook = Hook();
    if (hook)
        hook(shown);
    PostMessageW(t_box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
        reinterpret_cast<LPARAM>(GetDlgItem(t_box, IDOK)));
}

int Show(HWND owner, std::u16string_view text, UINT icon)
{
    const std::u16string body(text);
    const std::u16string caption = MessageBoxCaption();
    if (!Hook()) {
        MessageBoxW(owner, reinterpret_cast<const wchar_t *>(body.c_str()),
            reinterpret_cast<const wchar_t *>(caption.c_str()), MB_OK | icon);
        return IDOK;
    }
    // Boxes within the hook's own actions are watched afresh.
    const HWND outerBox = std::exchange(t_box, nullptr);
    const bool outerHandled = std::exchange(t_handled, false);
    HHOOK creation = SetWindowsHookExW(WH_CBT, &WatchCreation, nullptr, GetCurrentThreadId());
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, &WatchForBox);
    MessageBoxW(owner, reinterpret_cast<const wchar_t *>(body.c_str()),
        reinterpret_cast<const wchar_t *>(caption.c_str()), MB_OK | icon);
    KillTimer(nullptr, timer);
    UnhookWindowsHookEx(creation);
    t_box = outerBox;
    t_handled = outerHandled;
    return IDOK;
}

} // namespace

MessageBoxHook SetMessageBoxHookForTest(MessageBoxHook hook)
{
    return std::exchange(Hook(), std::move(hook));
}

// The executable's name without its extension, as the Windows framework takes it when the
// application names no title.
std::u16string MessageBoxCaption()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::u16string name(reinterpret_cast<const char16_t *>(path), length);
    const std::size_t slash = name.find_last_of(u"\\/");
    if (slash != std::u16string::npos)
        name.erase(0, slash + 1);
    const std::size_t dot = name.find_last_of(u'.');
    if (dot != std::u16string::npos)
        name.erase(dot);
    return name;
}

int ShowMessageBox(WindowHandle owner, std::u16string_view text)
{
    return Show(HwndOf(owner), text, 0);
}

// The application-level box carries the exclamation mark the framework adds to a plain OK box.
int AfxMessageBox(std::u16string_view text)
{
    return Show(nullptr, text, MB_ICONEXCLAMATION);
}

} // namespace platform
