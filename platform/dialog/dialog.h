// CDialogEx: a dialog built from a template, with data exchange between its boxes and text members,
// commands routed through the derived class's message map, and a system menu.
//
// How a dialog and a worker thread part: calls from other threads are queued and never wait for
// the window thread, and they are dropped once the window is gone. A dialog that owns a worker ends
// it in its own destructor; the join cannot deadlock, and the worker never touches a control that
// is gone.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>

#include "platform/dialog/dialog_template.h"
#include "platform/dialog/message_map.h"
#include "platform/dialog/system_menu.h"
#include "platform/dialog/window_thread_queue.h"
#include "platform/dialog/wnd.h"

namespace platform {

class DialogWindow; // the backend's window behind the dialog
class CDialogEx;

struct CDataExchange
{
    CDialogEx *m_pDlgWnd;
    BOOL m_bSaveAndValidate; // TRUE: boxes to members; FALSE: members to boxes
};

class CDialogEx : public CWnd
{
public:
    explicit CDialogEx(const DialogTemplate &dialogTemplate, CWnd *pParentWnd = nullptr);
    ~CDialogEx() override;

    // Builds the window, runs OnInitDialog and the modal loop; returns the EndDialog result.
    virtual INT_PTR DoModal();

    // Builds the window, runs OnInitDialog and shows it without a modal loop of its own.
    BOOL Create(CWnd *pParentWnd = nullptr);

    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    void EndDialog(int nResult);

    // The control with this id, or nullptr.
    CWnd *GetDlgItem(int nID);

    // The system menu, or nullptr when the template has no WS_SYSMENU.
    CMenu *GetSystemMenu(BOOL bRevert);

    void SetIcon(IconId icon, BOOL bBigIcon);

    // What the window's controls, menus and timers deliver.
    void SendCommand(int nID);
    void SendSysCommand(UINT nID, LPARAM lParam = 0);
    void SendTimer(UINT_PTR nIDEvent);

    // Window thread. Every nElapse milliseconds (at least 1) the window thread calls the message
    // map's timer handler with nIDEvent, until KillTimer or the dialog's end; the calls come from
    // the window's event loop, so they come inside a modal box's loop too. Setting a timer that
    // runs starts it again with the new period. lpfnTimer must be null (the handler is the
    // message map's). Returns nIDEvent, or 0 when the dialog has no window or nIDEvent is 0.
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, void *lpfnTimer = nullptr);
    // FALSE when no such timer runs.
    BOOL KillTimer(UINT_PTR nIDEvent);

    const DialogTemplate &Template() const { return m_template; }
    DialogWindow *Window() const { return m_window.get(); }

protected:
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange *pDX);
    virtual void OnOK();
    virtual void OnCancel();
    virtual std::span<const MessageMapEntry> GetMessageMap() const { return {}; }

    // The default for system commands: SC_CLOSE ends the dialog as Cancel does; the others (move,
    // size, the keyboard's way into the menu) are the window system's.
    void OnSysCommand(UINT nID, LPARAM lParam);

private:
    friend class DialogWindow;
    friend void DDX_Control(CDataExchange *pDX, int nIDC, CWnd &rControl);

    // Shared by both backends.
    const MessageMapEntry *FindEntry(MessageKind kind, int id) const;
    // A control the backend has made, addressed by its id from then on.
    void AddControl(int id, WindowHandle control);
    // As the dialog ends or its window goes: no timer calls it any more.
    void KillAllTimers();

    // Each backend's own.
    void CreateDialogWindow(CWnd *pParentWnd);
    void DefaultSysCommand(UINT nID, LPARAM lParam);
    void PostWake(); // any thread: asks the window thread to run the queue
    bool StartWindowTimer(UINT_PTR nIDEvent, UINT nElapse); // replaces one of the same id
    void StopWindowTimer(UINT_PTR nIDEvent);

    const DialogTemplate &m_template;
    CWnd *m_pParentWnd;
    // Declared in this order so that the menu and the queue outlive the window that calls them.
    WindowThreadQueue m_queue;
    std::unique_ptr<CMenu> m_systemMenu;
    std::map<int, std::unique_ptr<CWnd>> m_items;
    std::set<UINT_PTR> m_timers; // the ids that run
    std::unique_ptr<DialogWindow> m_window;
};

// Text of control nIDC ↔ value, in the direction of pDX.
void DDX_Text(CDataExchange *pDX, int nIDC, std::u16string &value);

// Binds rControl to control nIDC.
void DDX_Control(CDataExchange *pDX, int nIDC, CWnd &rControl);

// Check box nIDC ↔ value (BST_UNCHECKED or BST_CHECKED).
void DDX_Check(CDataExchange *pDX, int nIDC, int &value);

// The group of radio buttons that starts at nIDC (up to the next control with WS_GROUP, in the
// template's order) ↔ the index of the checked one in it, -1 for none.
void DDX_Radio(CDataExchange *pDX, int nIDC, int &value);

} // namespace platform
