// Dialogs built from templates.
#include "platform/dialog/dialog.h"

#include <QApplication>

#include "platform/dialog/control_factory.h"
#include "platform/dialog/dialog_units.h"
#include "platform/dialog/dialog_window.h"
#include "platform/dialog/window_text.h"
#include "platform/dialog/window_thread_queue.h"

namespace platform {
namespace {

Qt::WindowFlags WindowFlagsOf(const DialogTemplate &dialogTemplate)
{
    // An application window gets a task-bar entry of its own; other dialogs belong to their owner.
    Qt::WindowFlags flags
        = (dialogTemplate.exStyle & WS_EX_APPWINDOW) != 0 ? Qt::Window : Qt::Dialog;
    // Switches off Qt's default title bar hints, so the title, menu and close button come from the
    // template's style alone.
    flags |= Qt::CustomizeWindowHint;
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared; a plain
    // nonzero test would give a title bar to a window with just a border.
    if ((dialogTemplate.style & WS_CAPTION) == WS_CAPTION)
        flags |= Qt::WindowTitleHint;
    if (dialogTemplate.style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return flags;
}

} // namespace

// The template is kept by reference, so it must outlive the dialog.
CDialogEx::CDialogEx(const DialogTemplate &dialogTemplate, CWnd *pParentWnd)
    : m_template(dialogTemplate), m_pParentWnd(pParentWnd)
{ }

CDialogEx::~CDialogEx() = default;

// Builds the window and its controls once. A later call returns at once, so a dialog run again
// keeps its widgets and their bindings, and a parent passed then is ignored.
void CDialogEx::CreateDialogWindow(CWnd *pParentWnd)
{
    if (m_window)
        return;
    if (pParentWnd != nullptr)
        m_pParentWnd = pParentWnd;
    QWidget *owner
        = m_pParentWnd != nullptr ? m_pParentWnd->GetWidget() : QApplication::activeWindow();

    // The queue comes before the window and controls because each attached CWnd is given a pointer
    // to it.
    m_queue = std::make_unique<WindowThreadQueue>();
    m_window = std::make_unique<DialogWindow>(owner, WindowFlagsOf(m_template),
        DialogWindow::Sinks {
            [this](int id) { SendCommand(id); }, [this](UINT id) { SendSysCommand(id); }});
    Attach(m_window.get(), m_queue.get());
    m_window->setWindowTitle(ToQString(m_template.caption));
    const QFont font = DialogFont(m_template.fontName, m_template.fontPointSize);
    m_window->setFont(font);
    // Taken from the dialog's own font, since template coordinates scale with it; both the
    // controls and the client size below use these units.
    const DialogBaseUnits units = BaseUnitsOfFont(font);

    // Widgets made in template order take the focus in that order too; the explicit chain keeps it
    // so whatever Qt does with children created later.
    QWidget *previous = nullptr;
    for (const ControlTemplate &control : m_template.controls) {
        QWidget *widget = CreateControl(control, m_window.get(), units, m_template.loadIcon,
            [this](int id) { SendCommand(id); });
        // A control with a negative id is shown but cannot be found by GetDlgItem. If two controls
        // share an id, the later one replaces the earlier in the map.
        if (control.id >= 0) {
            auto item = std::make_unique<CWnd>();
            item->Attach(widget, m_queue.get());
            m_items[control.id] = std::move(item);
        }
        // Widgets that take no focus are left out of the chain. For a label, an edit and a button,
        // the edit becomes the first tab stop and the one link made is edit to button.
        if (widget->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous != nullptr)
            QWidget::setTabOrder(previous, widget);
        else
            m_firstTabStop = widget;
        previous = widget;
    }

    // The template's size is in dialog units and describes the client area; it becomes pixels
    // here. Without WS_THICKFRAME the size is fixed, so the user cannot resize the window.
    const QSize client = MapDialogRect({0, 0, m_template.cx, m_template.cy}, units).size();
    if (m_template.style & WS_THICKFRAME)
        m_window->resize(client);
    else
        m_window->setFixedSize(client);

    if (m_template.style & WS_SYSMENU) {
        m_systemMenu
            = std::make_unique<CMenu>(m_window.get(), [this](UINT id) { SendSysCommand(id); });
        m_window->SetSystemMenu(m_systemMenu->GetQMenu());
    }
}

// OnInitDialog runs when the controls exist but before the loop starts. An override that returns
// FALSE has placed the focus itself, and the first tab stop is then left alone.
INT_PTR CDialogEx::DoModal()
{
    CreateDialogWindow(nullptr);
    if (OnInitDialog() && m_firstTabStop != nullptr)
        m_firstTabStop->setFocus();
    return m_window->exec();
}

// Returns as soon as the window is shown. The dialog object owns the window, so it must live as
// long as the window is wanted.
BOOL CDialogEx::Create(CWnd *pParentWnd)
{
    CreateDialogWindow(pParentWnd);
    if (OnInitDialog() && m_firstTabStop != nullptr)
        m_firstTabStop->setFocus();
    m_window->show();
    return TRUE;
}

// Fills the boxes from the members; an override that does not call this has to do that itself.
BOOL CDialogEx::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialogEx::DoDataExchange(CDataExchange *) { }

BOOL CDialogEx::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange exchange {this, bSaveAndValidate};
    DoDataExchange(&exchange);
    return TRUE;
}

// The result passed to done is what exec, and so DoModal, returns. Does nothing before the window
// is built.
void CDialogEx::EndDialog(int nResult)
{
    if (m_window)
        m_window->done(nResult);
}

void CDialogEx::OnOK()
{
    // Data exchange here has no validation that could refuse.
    UpdateData(TRUE);
    // Ends the dialog after the exchange, so the members hold the boxes' text when DoModal
    // returns.
    EndDialog(IDOK);
}

void CDialogEx::OnCancel()
{
    EndDialog(IDCANCEL);
}

CWnd *CDialogEx::GetDlgItem(int nID)
{
    const auto found = m_items.find(nID);
    return found != m_items.end() ? found->second.get() : nullptr;
}

CMenu *CDialogEx::GetSystemMenu(BOOL)
{
    return m_systemMenu.get();
}

void CDialogEx::SetIcon(const QIcon &icon, BOOL)
{
    // Qt keeps one icon with all its sizes; the window system picks the large or small one.
    if (m_window)
        m_window->setWindowIcon(icon);
}

// The first matching entry wins. A SysCommand entry matches whatever the id, because its handler
// receives the id as an argument.
const MessageMapEntry *CDialogEx::FindEntry(MessageKind kind, int id) const
{
    for (const MessageMapEntry &entry : GetMessageMap()) {
        if (entry.kind == kind && (kind == MessageKind::SysCommand || entry.id == id))
            return &entry;
    }
    return nullptr;
}

// An entry in the message map comes before the defaults, so a dialog that maps IDOK or IDCANCEL
// replaces OnOK or OnCancel for that command.
void CDialogEx::SendCommand(int nID)
{
    if (const MessageMapEntry *entry = FindEntry(MessageKind::ButtonClicked, nID)) {
        (this->*entry->onClicked)();
        return;
    }
    if (nID == IDOK)
        OnOK();
    else if (nID == IDCANCEL)
        OnCancel();
}

// A mapped handler receives every system command and must pass on those it does not handle to
// OnSysCommand, or closing the window stops working.
void CDialogEx::SendSysCommand(UINT nID, LPARAM lParam)
{
    if (const MessageMapEntry *entry = FindEntry(MessageKind::SysCommand, 0))
        (this->*entry->onSysCommand)(nID, lParam);
    else
        OnSysCommand(nID, lParam);
}

void CDialogEx::OnSysCommand(UINT nID, LPARAM)
{
    // The low four bits of a system command belong to the system and are masked off: 0xF063 still
    // counts as SC_CLOSE, 0xF060.
    if ((nID & 0xFFF0) == SC_CLOSE)
        SendCommand(IDCANCEL);
}

// An id with no control leaves both value and the window unchanged.
void DDX_Text(CDataExchange *pDX, int nIDC, std::u16string &value)
{
    CWnd *control = pDX->m_pDlgWnd->GetDlgItem(nIDC);
    if (control == nullptr)
        return;
    if (pDX->m_bSaveAndValidate)
        value = control->GetWindowText();
    else
        control->SetWindowText(value);
}

void DDX_Control(CDataExchange *pDX, int nIDC, CWnd &rControl)
{
    // Data exchange runs on each UpdateData, so a control that is already bound keeps its binding.
    if (rControl.GetWidget() != nullptr)
        return;
    if (CWnd *control = pDX->m_pDlgWnd->GetDlgItem(nIDC))
        rControl.Attach(control->GetWidget(), pDX->m_pDlgWnd->m_queue.get());
}

} // namespace platform
