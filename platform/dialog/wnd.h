// Controls as the dialog code addresses them: a CWnd names one window of a dialog. Setting a text,
// enabling, and appending to a box may be done from any thread: off the window thread the call is
// queued to it and returns at once. Reading a text is for the window thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/dialog/win_types.h"

namespace platform {

class WindowThreadQueue;

class CWnd
{
public:
    CWnd() = default;
    CWnd(const CWnd &) = delete;
    CWnd &operator=(const CWnd &) = delete;
    virtual ~CWnd() = default;

    // Window thread: binds this wrapper to a window whose calls from other threads go through
    // queue.
    void Attach(WindowHandle hWnd, WindowThreadQueue *queue);
    WindowHandle GetSafeHwnd() const { return m_hWnd; }

    // Any thread; never blocks.
    void SetWindowText(std::u16string_view text);
    void EnableWindow(BOOL enable = TRUE);

    // Window thread.
    std::u16string GetWindowText() const;
    BOOL IsWindowEnabled() const;

    // A modal box with this text, one OK button and the application's title; window thread.
    int MessageBox(std::u16string_view text);

    // Window thread: the window's place on the screen, its frame included.
    void GetWindowRect(CRect *lpRect) const;
    // Window thread: moves (x, y: the frame's top left corner) and sizes (cx, cy: with the frame)
    // the window; SWP_NOMOVE and SWP_NOSIZE leave either alone. Windows here are never reordered,
    // as with SWP_NOZORDER. pWndInsertAfter must be null.
    BOOL SetWindowPos(const CWnd *pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);

protected:
    // Runs call on the window thread: at once there, queued from anywhere else.
    template <class Call> void OnWindowThread(Call &&call);
    WindowThreadQueue *Queue() const { return m_queue; }

private:
    WindowHandle m_hWnd = nullptr;
    WindowThreadQueue *m_queue = nullptr;
};

class CButton : public CWnd
{
public:
    // Window thread: a check box's or radio button's state, BST_UNCHECKED or BST_CHECKED.
    int GetCheck() const;
    void SetCheck(int nCheck);
};

class CEdit : public CWnd
{
public:
    // Any thread; never blocks. Adds text after everything the box holds, as taking the text,
    // appending and setting it back would, at a cost that depends on text alone. The operator's
    // selection stays, and so does the view, unless it showed the end, which it then follows.
    void AppendText(std::u16string_view text);
};

} // namespace platform
