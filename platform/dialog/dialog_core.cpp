// What the framework does the same way on every backend: the message map's dispatch, data
// exchange, OK and Cancel, control calls routed to the window thread, the bookkeeping of the
// queue that carries them there, and the application's defaults. Each backend (qt/, win32/) adds
// the windows themselves.
#include <algorithm>
#include <utility>

#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_units.h"
#include "platform/dialog/message_box.h"
#include "platform/dialog/win_app.h"
#include "platform/dialog/window_calls.h"
#include "platform/dialog/window_thread_queue.h"
#include "platform/dialog/wnd.h"

namespace platform {

// --- The queue of calls for the window thread.

WindowThreadQueue::WindowThreadQueue(std::function<void()> postWake)
    : m_postWake(std::move(postWake))
{ }

// The null box marks this as a plain call, which is never merged with its neighbours.
void WindowThreadQueue::Post(std::function<void()> call)
{
    Push({std::move(call), nullptr, {}});
}

// The text is copied because the caller's view may be gone by the time the window thread runs the
// call.
void WindowThreadQueue::PostAppend(WindowHandle box, std::u16string_view text)
{
    Push({nullptr, box, std::u16string(text)});
}

void WindowThreadQueue::Push(Call call)
{
    bool postWake = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        // Merges with the last pending call only, so order is kept. Appending "ab" and then "cd"
        // to one box leaves a single entry "abcd"; a SetWindowText posted between them keeps all
        // three apart.
        if (call.appendTo != nullptr && !m_pending.empty()
            && m_pending.back().appendTo == call.appendTo) {
            m_pending.back().text += call.text;
        } else {
            m_pending.push_back(std::move(call));
        }
        // One wake serves a whole batch: the first push asks for it, and later ones find the flag
        // set until RunPending clears it.
        postWake = !m_wakePosted;
        m_wakePosted = true;
    }
    // Called outside the lock, so a wake that leads straight back into the queue cannot deadlock
    // on the mutex.
    if (postWake)
        m_postWake();
}

// Window thread only, since the calls touch controls. The batch is swapped out and run without the
// lock, so a call may itself post or run the queue.
void WindowThreadQueue::RunPending()
{
    std::vector<Call> calls;
    {
        std::lock_guard lock(m_mutex);
        calls.swap(m_pending);
        // Cleared under the same lock as the swap, so a call pushed just afterwards gets a wake of
        // its own.
        m_wakePosted = false;
    }
    for (Call &call : calls) {
        if (call.appendTo != nullptr)
            native::AppendToEdit(call.appendTo, call.text);
        else
            call.run();
    }
}

// Drops what is pending and makes Push ignore new calls until Open. A batch that RunPending has
// already taken out is not affected.
void WindowThreadQueue::Close()
{
    std::lock_guard lock(m_mutex);
    m_pending.clear();
    m_closed = true;
}

void WindowThreadQueue::Open()
{
    std::lock_guard lock(m_mutex);
    m_closed = false;
    // A wake posted before Close may never have been handled; if the flag stayed set, no later
    // push would ask for one.
    m_wakePosted = false;
}

// --- Controls.

void CWnd::Attach(WindowHandle hWnd, WindowThreadQueue *queue)
{
    m_hWnd = hWnd;
    m_queue = queue;
}

// On the window thread, queued calls run first so that this one does not overtake them. From
// another thread the call is queued and takes effect after this returns. A control with a handle
// must also have a queue, which is used unchecked.
template <class Call> void CWnd::OnWindowThread(Call &&call)
{
    if (m_hWnd == nullptr)
        return;
    if (native::IsWindowThread(m_hWnd)) {
        m_queue->RunPending();
        call();
    } else {
        m_queue->Post(std::forward<Call>(call));
    }
}

void CWnd::SetWindowText(std::u16string_view text)
{
    // The text is copied because the call may run later. It also captures this, so the CWnd must
    // stay in place until the queue has run or been closed.
    OnWindowThread([this, text = std::u16string(text)] { native::SetText(m_hWnd, text); });
}

void CWnd::EnableWindow(BOOL enable)
{
    OnWindowThread([this, enable] { native::Enable(m_hWnd, enable != FALSE); });
}

// Runs the queue first, so the text includes what a worker has already posted. That makes it a
// call for the window thread.
std::u16string CWnd::GetWindowText() const
{
    if (m_hWnd == nullptr)
        return {};
    m_queue->RunPending();
    return native::Text(m_hWnd);
}

BOOL CWnd::IsWindowEnabled() const
{
    // Reads the control as it stands, without running queued calls first; an unbound control
    // counts as disabled.
    return m_hWnd != nullptr && native::IsEnabled(m_hWnd) ? TRUE : FALSE;
}

int CWnd::MessageBox(std::u16string_view text)
{
    return ShowMessageBox(m_hWnd, text);
}

void CWnd::GetWindowRect(CRect *lpRect) const
{
    *lpRect = m_hWnd != nullptr ? native::WindowRect(m_hWnd) : CRect {};
}

// Starts from the current rectangle, so a part excluded by its flag keeps its value. The other
// flags and the window to place it behind are ignored.
BOOL CWnd::SetWindowPos(const CWnd *, int x, int y, int cx, int cy, UINT nFlags)
{
    if (m_hWnd == nullptr)
        return FALSE;
    CRect rect = native::WindowRect(m_hWnd);
    // Moving shifts all four edges to keep the size: 10,10 to 110,60 moved to 30,40 becomes 30,40
    // to 130,90. The size step comes second because it measures from the new left and top.
    if ((nFlags & SWP_NOMOVE) == 0) {
        rect = {x, y, x + rect.Width(), y + rect.Height()};
    }
    if ((nFlags & SWP_NOSIZE) == 0) {
        rect.right = rect.left + cx;
        rect.bottom = rect.top + cy;
    }
    native::SetWindowRect(m_hWnd, rect);
    return TRUE;
}

int CButton::GetCheck() const
{
    return GetSafeHwnd() != nullptr && native::IsChecked(GetSafeHwnd()) ? BST_CHECKED
                                                                        : BST_UNCHECKED;
}

void CButton::SetCheck(int nCheck)
{
    // Any value other than BST_CHECKED clears the check.
    if (GetSafeHwnd() != nullptr)
        native::SetChecked(GetSafeHwnd(), nCheck == BST_CHECKED);
}

// Follows the same rule as OnWindowThread, but queues through PostAppend so that a run of appends
// from a worker can merge into one.
void CEdit::AppendText(std::u16string_view text)
{
    const WindowHandle box = GetSafeHwnd();
    if (box == nullptr)
        return;
    if (native::IsWindowThread(box)) {
        Queue()->RunPending();
        native::AppendToEdit(box, text);
    } else {
        Queue()->PostAppend(box, text);
    }
}

// --- Dialogs.

void CDialogEx::AddControl(int id, WindowHandle control)
{
    // An id used twice keeps the later control; the CWnd made for the earlier one is destroyed.
    auto item = std::make_unique<CWnd>();
    item->Attach(control, &m_queue);
    m_items[id] = std::move(item);
}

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

void CDialogEx::OnOK()
{
    // Data exchange here has no validation that could refuse.
    UpdateData(TRUE);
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

// The id is compared for button entries alone. The first SysCommand or Timer entry serves all ids
// of its kind, which is why callers pass 0 for those.
const MessageMapEntry *CDialogEx::FindEntry(MessageKind kind, int id) const
{
    for (const MessageMapEntry &entry : GetMessageMap()) {
        if (entry.kind == kind && (kind != MessageKind::ButtonClicked || entry.id == id))
            return &entry;
    }
    return nullptr;
}

// The map is asked first, so an entry for IDCANCEL also receives the close box, which arrives here
// through OnSysCommand.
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

void CDialogEx::SendSysCommand(UINT nID, LPARAM lParam)
{
    if (const MessageMapEntry *entry = FindEntry(MessageKind::SysCommand, 0))
        (this->*entry->onSysCommand)(nID, lParam);
    else
        OnSysCommand(nID, lParam);
}

void CDialogEx::SendTimer(UINT_PTR nIDEvent)
{
    // A timer event already on its way when the timer was killed is not the handler's.
    if (!m_timers.contains(nIDEvent))
        return;
    if (const MessageMapEntry *entry = FindEntry(MessageKind::Timer, 0))
        (this->*entry->onTimer)(nIDEvent);
}

UINT_PTR CDialogEx::SetTimer(UINT_PTR nIDEvent, UINT nElapse, void *)
{
    if (nIDEvent == 0 || GetSafeHwnd() == nullptr)
        return 0;
    // A period of 0 is raised to 1. The id is recorded only once the timer has started, and
    // restarting a running timer leaves its single entry in the set.
    if (!StartWindowTimer(nIDEvent, nElapse < 1 ? 1 : nElapse))
        return 0;
    m_timers.insert(nIDEvent);
    return nIDEvent;
}

BOOL CDialogEx::KillTimer(UINT_PTR nIDEvent)
{
    // The id leaves the set before the timer is stopped, which is what lets SendTimer discard an
    // event still on its way.
    if (m_timers.erase(nIDEvent) == 0)
        return FALSE;
    StopWindowTimer(nIDEvent);
    return TRUE;
}

void CDialogEx::KillAllTimers()
{
    // KillTimer erases from the set, so the loop takes the first id afresh each time instead of
    // holding an iterator that the erase would invalidate.
    while (!m_timers.empty())
        KillTimer(*m_timers.begin());
}

void CDialogEx::OnSysCommand(UINT nID, LPARAM lParam)
{
    // Masks off the low four bits, which the system uses itself. Closing goes through SendCommand
    // rather than straight to OnCancel, so the message map can take it.
    if ((nID & 0xFFF0) == SC_CLOSE)
        SendCommand(IDCANCEL);
    else
        DefaultSysCommand(nID, lParam);
}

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
    // Bound once per window: a dialog run again gets new controls, and a worker may be reading the
    // binding of the old ones.
    CWnd *control = pDX->m_pDlgWnd->GetDlgItem(nIDC);
    // Comparing handles means a repeated UpdateData does not write the same binding again.
    if (control != nullptr && rControl.GetSafeHwnd() != control->GetSafeHwnd())
        rControl.Attach(control->GetSafeHwnd(), &pDX->m_pDlgWnd->m_queue);
}

// Two states only: when saving, anything not checked gives BST_UNCHECKED, and when loading, any
// value but BST_CHECKED clears the box.
void DDX_Check(CDataExchange *pDX, int nIDC, int &value)
{
    CWnd *control = pDX->m_pDlgWnd->GetDlgItem(nIDC);
    if (control == nullptr)
        return;
    if (pDX->m_bSaveAndValidate)
        value = native::IsChecked(control->GetSafeHwnd()) ? BST_CHECKED : BST_UNCHECKED;
    else
        native::SetChecked(control->GetSafeHwnd(), value == BST_CHECKED);
}

// Walks the template from nIDC and counts positions. With radio buttons 10, 11 and 12 and a new
// group at 13, a check on 12 saves 2, and loading 0 checks 10 and clears the others.
void DDX_Radio(CDataExchange *pDX, int nIDC, int &value)
{
    CDialogEx &dialog = *pDX->m_pDlgWnd;
    const auto controls = dialog.Template().controls;
    const auto first = std::find_if(controls.begin(), controls.end(),
        [nIDC](const ControlTemplate &control) { return control.id == nIDC; });
    if (first == controls.end())
        return;
    // Set before the walk, so it remains when no button is checked. An unknown nIDC has returned
    // already and leaves value as it was.
    if (pDX->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    for (auto control = first; control != controls.end(); ++control, ++index) {
        const bool radio = control->kind == ControlKind::PushButton
            && (control->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
        // The first button normally carries WS_GROUP itself, so the style ends the group only on a
        // later one. Any control that is not an automatic radio button ends it too.
        if (!radio || (control != first && (control->style & WS_GROUP) != 0))
            break;
        CWnd *button = dialog.GetDlgItem(control->id);
        // The loop header still advances index, so later buttons keep their place in the group.
        if (button == nullptr)
            continue;
        // Every button found is set, not just the chosen one, so -1 or an index past the group
        // clears them all.
        if (!pDX->m_bSaveAndValidate)
            native::SetChecked(button->GetSafeHwnd(), index == value);
        else if (native::IsChecked(button->GetSafeHwnd()))
            value = index;
    }
}

// --- The application.

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return 0;
}

// --- Dialog units, for a backend that places controls itself.

namespace {

// MulDiv: a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c)
{
    // Widened first so the product cannot overflow int. c must be positive: 5 * 6 / 4 is 7.5 and
    // gives (30 + 2) / 4 = 8, while -5 gives (-30 - 2) / 4 = -8.
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

} // namespace

// Horizontal units are quarters of the base width, vertical ones eighths of the base height. With
// base units 6 by 13, a size of 50 by 14 becomes 75 by 23, the height rounded from 22.75.
DialogRect MapDialogRect(const DialogRect &rect, DialogBaseUnits units)
{
    return {MulDiv(rect.x, units.cx, 4), MulDiv(rect.y, units.cy, 8), MulDiv(rect.cx, units.cx, 4),
        MulDiv(rect.cy, units.cy, 8)};
}

} // namespace platform
