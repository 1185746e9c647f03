// CDialogEx: a dialog built from a template, with data exchange between its boxes and text members,
// commands routed through the derived class's message map, and a system menu.
//
// How a dialog and a worker thread part: the widgets live as long as the dialog object, not only
// while the dialog is shown, and calls from other threads are queued and never wait for the window
// thread. A dialog that owns a worker ends it in its own destructor; the join cannot deadlock, and
// the worker never touches a widget that is gone.
#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>

#include <QIcon>

#include "platform/dialog/dialog_template.h"
#include "platform/dialog/message_map.h"
#include "platform/dialog/system_menu.h"
#include "platform/dialog/wnd.h"

namespace platform {

class DialogWindow;
class WindowThreadQueue;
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

    void SetIcon(const QIcon &icon, BOOL bBigIcon);

    // What the window's controls and menus deliver.
    void SendCommand(int nID);
    void SendSysCommand(UINT nID, LPARAM lParam = 0);

protected:
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange *pDX);
    virtual void OnOK();
    virtual void OnCancel();
    virtual std::span<const MessageMapEntry> GetMessageMap() const { return {}; }

    // The default for system commands: SC_CLOSE ends the dialog as Cancel does.
    void OnSysCommand(UINT nID, LPARAM lParam);

private:
    friend void DDX_Control(CDataExchange *pDX, int nIDC, CWnd &rControl);

    void CreateDialogWindow(CWnd *pParentWnd);
    const MessageMapEntry *FindEntry(MessageKind kind, int id) const;

    const DialogTemplate &m_template;
    CWnd *m_pParentWnd;
    // Declared in this order so that the menu and the queue outlive the window that calls them.
    std::unique_ptr<WindowThreadQueue> m_queue;
    std::unique_ptr<CMenu> m_systemMenu;
    std::map<int, std::unique_ptr<CWnd>> m_items;
    std::unique_ptr<DialogWindow> m_window;
    QWidget *m_firstTabStop = nullptr;
};

// Text of control nIDC ↔ value, in the direction of pDX.
void DDX_Text(CDataExchange *pDX, int nIDC, std::u16string &value);

// Binds rControl to control nIDC, once.
void DDX_Control(CDataExchange *pDX, int nIDC, CWnd &rControl);

} // namespace platform
