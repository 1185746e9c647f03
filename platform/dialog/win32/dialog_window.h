// The Win32 backend's side of a dialog: its window handle, its result, and the dialog procedure
// that turns the dialog manager's messages into the framework's calls. Enter, Escape and Tab are
// the dialog manager's own; this adds the message map, the system menu, the worker's wake-up and
// the parting from the worker when the window is destroyed.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/dialog/win32/windows_api.h"

namespace platform {

// The message a worker posts to wake the window thread for the dialog's queue.
inline constexpr UINT kRunQueueMessage = WM_APP + 0x100;

class DialogWindow
{
public:
    explicit DialogWindow(const DialogTemplate &dialogTemplate);

    const DLGTEMPLATE *Template() const
    {
        return reinterpret_cast<const DLGTEMPLATE *>(m_templateWords.data());
    }

    // Read by workers to post their wake-up; null while there is no window.
    std::atomic<HWND> hwnd {nullptr};
    // The dialog's end, for a modeless dialog whose window outlives it.
    bool ended = false;
    INT_PTR result = 0;

    static INT_PTR CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    static INT_PTR Init(CDialogEx &dialog, HWND hwnd);
    static void Destroyed(CDialogEx &dialog);

    std::vector<std::uint16_t> m_templateWords;
};

struct CMenu::Native
{
    HMENU menu = nullptr; // the window's own, which the window destroys
};

inline HWND HwndOf(WindowHandle window)
{
    return reinterpret_cast<HWND>(window);
}

inline WindowHandle HandleOf(HWND hwnd)
{
    return reinterpret_cast<WindowHandle>(hwnd);
}

} // namespace platform
