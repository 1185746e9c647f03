// Dialogs from templates on USER32: the template handed to the dialog manager as an in-memory
// DLGTEMPLATEEX, shown modally with DialogBoxIndirectParamW or modelessly with
// CreateDialogIndirectParamW.
#include "platform/dialog/dialog.h"
#include "platform/dialog/win32/dialog_template_ex.h"

#include <algorithm>
#include <vector>

#include "platform/dialog/win32/dialog_window.h"

namespace platform {
namespace {

HWND OwnerFor(CWnd *parent)
{
    if (parent != nullptr && parent->GetSafeHwnd() != nullptr)
        return HwndOf(parent->GetSafeHwnd());
    return GetActiveWindow();
}

bool IsEdit(const ControlTemplate &control)
{
    return control.kind == ControlKind::Edit;
}

// A modeless dialog gets Tab, Enter and Escape only if the loop that takes its messages hands them
// to IsDialogMessage for it. The loop running while it is open is a modal dialog's (the main
// window's, a message box's), which does so for its own dialog alone; but the dialog manager
// first offers every message of that loop to the thread's message filter, and there each message
// of a modeless dialog of ours is given to IsDialogMessage for that dialog.
struct ModelessDialogs
{
    std::vector<HWND> windows;
    HHOOK filter = nullptr;
    bool filtering = false; // IsDialogMessage below offers the message to the filter again
};

thread_local ModelessDialogs t_modeless;

LRESULT CALLBACK FilterModelessMessage(int code, WPARAM wParam, LPARAM lParam)
{
    ModelessDialogs &modeless = t_modeless;
    if ((code == MSGF_DIALOGBOX || code == MSGF_MESSAGEBOX) && !modeless.filtering) {
        MSG &message = *reinterpret_cast<MSG *>(lParam);
        HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
        if (root != nullptr
            && std::find(modeless.windows.begin(), modeless.windows.end(), root)
                != modeless.windows.end()) {
            modeless.filtering = true;
            const BOOL handled = IsDialogMessageW(root, &message);
            modeless.filtering = false;
            if (handled)
                return TRUE;
        }
    }
    return CallNextHookEx(modeless.filter, code, wParam, lParam);
}

void AddModeless(HWND hwnd)
{
    ModelessDialogs &modeless = t_modeless;
    modeless.windows.push_back(hwnd);
    if (modeless.filter == nullptr)
        modeless.filter = SetWindowsHookExW(
            WH_MSGFILTER, &FilterModelessMessage, nullptr, GetCurrentThreadId());
}

void RemoveModeless(HWND hwnd)
{
    ModelessDialogs &modeless = t_modeless;
    std::erase(modeless.windows, hwnd);
    if (modeless.windows.empty() && modeless.filter != nullptr) {
        UnhookWindowsHookEx(modeless.filter);
        modeless.filter = nullptr;
    }
}

} // namespace

DialogWindow::DialogWindow(const DialogTemplate &dialogTemplate)
    : m_templateWords(BuildDialogTemplateEx(dialogTemplate))
{ }

INT_PTR DialogWindow::Init(CDialogEx &dialog, HWND hwnd)
{
    DialogWindow &window = *dialog.m_window;
    window.hwnd.store(hwnd);
    window.ended = false;
    window.result = 0;
    dialog.m_queue.Open();
    dialog.Attach(HandleOf(hwnd), &dialog.m_queue);
    dialog.m_items.clear();
    for (const ControlTemplate &control : dialog.m_template.controls) {
        if (control.id < 0)
            continue;
        HWND item = GetDlgItem(hwnd, control.id);
        dialog.AddControl(control.id, HandleOf(item));
        // The default limit of 30,000 characters would silently stop the reply box's appends.
        if (IsEdit(control))
            SendMessageW(item, EM_SETLIMITTEXT, 0, 0);
    }
    dialog.m_systemMenu.reset();
    if (dialog.m_template.style & WS_SYSMENU)
        dialog.m_systemMenu = std::make_unique<CMenu>(HandleOf(hwnd), nullptr);
    return dialog.OnInitDialog();
}

void DialogWindow::Destroyed(CDialogEx &dialog)
{
    RemoveModeless(dialog.m_window->hwnd.load());
    dialog.KillAllTimers();
    // Whatever a worker queued, and will queue, is for controls that are now gone.
    dialog.m_queue.Close();
    dialog.m_window->hwnd.store(nullptr);
    dialog.m_systemMenu.reset();
}

INT_PTR CALLBACK DialogWindow::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        return Init(*reinterpret_cast<CDialogEx *>(lParam), hwnd);
    }
    auto *dialog = reinterpret_cast<CDialogEx *>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (dialog == nullptr)
        return FALSE;
    switch (message) {
    case WM_COMMAND:
        // Clicks and the dialog manager's IDOK and IDCANCEL; an edit box's notices are not
        // commands.
        if (HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        dialog->SendCommand(LOWORD(wParam));
        return TRUE;
    case WM_SYSCOMMAND:
        dialog->SendSysCommand(static_cast<UINT>(wParam), lParam);
        SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 0);
        return TRUE;
    case WM_TIMER:
        dialog->SendTimer(static_cast<UINT_PTR>(wParam));
        return TRUE;
    case kRunQueueMessage:
        dialog->m_queue.RunPending();
        return TRUE;
    case WM_DESTROY:
        Destroyed(*dialog);
        SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        return FALSE;
    default:
        return FALSE;
    }
}

CDialogEx::CDialogEx(const DialogTemplate &dialogTemplate, CWnd *pParentWnd)
    : m_template(dialogTemplate), m_pParentWnd(pParentWnd), m_queue([this] { PostWake(); })
{ }

CDialogEx::~CDialogEx()
{
    if (m_window) {
        if (HWND hwnd = m_window->hwnd.load())
            DestroyWindow(hwnd);
    }
}

void CDialogEx::CreateDialogWindow(CWnd *pParentWnd)
{
    if (pParentWnd != nullptr)
        m_pParentWnd = pParentWnd;
    if (!m_window)
        m_window = std::make_unique<DialogWindow>(m_template);
}

INT_PTR CDialogEx::DoModal()
{
    CreateDialogWindow(nullptr);
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), m_window->Template(),
        OwnerFor(m_pParentWnd), &DialogWindow::Procedure, reinterpret_cast<LPARAM>(this));
}

BOOL CDialogEx::Create(CWnd *pParentWnd)
{
    CreateDialogWindow(pParentWnd);
    if (m_window->hwnd.load() != nullptr)
        return TRUE;
    HWND hwnd = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), m_window->Template(),
        OwnerFor(m_pParentWnd), &DialogWindow::Procedure, reinterpret_cast<LPARAM>(this));
    if (hwnd == nullptr)
        return FALSE;
    AddModeless(hwnd);
    ShowWindow(hwnd, SW_SHOW);
    return TRUE;
}

void CDialogEx::EndDialog(int nResult)
{
    if (!m_window)
        return;
    KillAllTimers();
    m_window->ended = true;
    m_window->result = nResult;
    if (HWND hwnd = m_window->hwnd.load())
        ::EndDialog(hwnd, nResult);
}

void CDialogEx::SetIcon(IconId icon, BOOL bBigIcon)
{
    HWND hwnd = HwndOf(GetSafeHwnd());
    if (hwnd == nullptr)
        return;
    const int size = GetSystemMetrics(bBigIcon ? SM_CXICON : SM_CXSMICON);
    HANDLE image = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(icon.id), IMAGE_ICON,
        size, size, LR_DEFAULTCOLOR | LR_SHARED);
    SendMessageW(
        hwnd, WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(image));
}

void CDialogEx::DefaultSysCommand(UINT nID, LPARAM lParam)
{
    if (HWND hwnd = m_window ? m_window->hwnd.load() : nullptr)
        DefWindowProcW(hwnd, WM_SYSCOMMAND, nID, lParam);
}

bool CDialogEx::StartWindowTimer(UINT_PTR nIDEvent, UINT nElapse)
{
    HWND hwnd = m_window ? m_window->hwnd.load() : nullptr;
    return hwnd != nullptr && ::SetTimer(hwnd, nIDEvent, nElapse, nullptr) != 0;
}

void CDialogEx::StopWindowTimer(UINT_PTR nIDEvent)
{
    if (HWND hwnd = m_window ? m_window->hwnd.load() : nullptr)
        ::KillTimer(hwnd, nIDEvent);
}

void CDialogEx::PostWake()
{
    // A wake-up for a window that is gone is dropped with the window; the queue was closed then.
    if (HWND hwnd = m_window ? m_window->hwnd.load() : nullptr)
        PostMessageW(hwnd, kRunQueueMessage, 0, 0);
}

} // namespace platform
