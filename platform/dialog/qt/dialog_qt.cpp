// Dialogs built from templates as Qt widgets. The widgets live as long as the dialog object, not
// only while the dialog is shown.
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QRadioButton>

#include "platform/dialog/dialog.h"
#include "platform/dialog/qt/control_factory.h"
#include "platform/dialog/qt/dialog_font.h"
#include "platform/dialog/qt/dialog_window.h"
#include "platform/dialog/qt/qt_widget.h"
#include "platform/dialog/qt/window_text.h"

namespace platform {
namespace {

Qt::WindowFlags WindowFlagsOf(const DialogTemplate &dialogTemplate)
{
    // An application window gets a task-bar entry of its own; other dialogs belong to their owner.
    Qt::WindowFlags flags
        = (dialogTemplate.exStyle & WS_EX_APPWINDOW) != 0 ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint;
    if ((dialogTemplate.style & WS_CAPTION) == WS_CAPTION)
        flags |= Qt::WindowTitleHint;
    if (dialogTemplate.style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return flags;
}

} // namespace

QIcon LoadIconResource(IconId icon)
{
    QIcon loaded;
    const QDir folder(QStringLiteral(":/icons/%1").arg(icon.id));
    for (const QString &file : folder.entryList(QDir::Files))
        loaded.addFile(folder.filePath(file));
    return loaded;
}

CDialogEx::CDialogEx(const DialogTemplate &dialogTemplate, CWnd *pParentWnd)
    : m_template(dialogTemplate), m_pParentWnd(pParentWnd), m_queue([this] { PostWake(); })
{ }

CDialogEx::~CDialogEx() = default;

void CDialogEx::CreateDialogWindow(CWnd *pParentWnd)
{
    if (m_window)
        return;
    if (pParentWnd != nullptr)
        m_pParentWnd = pParentWnd;
    QWidget *owner
        = m_pParentWnd != nullptr ? QtWidget(*m_pParentWnd) : QApplication::activeWindow();

    m_window = std::make_unique<DialogWindow>(owner, WindowFlagsOf(m_template),
        DialogWindow::Sinks {[this](int id) { SendCommand(id); },
            [this](UINT id) { SendSysCommand(id); }, [this] { m_queue.RunPending(); },
            [this](UINT_PTR id) { SendTimer(id); }});
    Attach(HandleOf(m_window.get()), &m_queue);
    m_window->setWindowTitle(ToQString(m_template.caption));
    const QFont font = DialogFont(m_template.fontName, m_template.fontPointSize);
    m_window->setFont(font);
    const DialogBaseUnits units = BaseUnitsOfFont(font);

    // Widgets made in template order take the focus in that order too; the explicit chain keeps it
    // so whatever Qt does with children created later.
    QWidget *previous = nullptr;
    // Radio buttons exclude each other within a group, which runs from a control with WS_GROUP to
    // the next, as the Windows dialog manager groups them.
    QButtonGroup *radioGroup = nullptr;
    for (const ControlTemplate &control : m_template.controls) {
        QWidget *widget
            = CreateControl(control, m_window.get(), units, [this](int id) { SendCommand(id); });
        if (control.id >= 0)
            AddControl(control.id, HandleOf(widget));
        if (control.style & WS_GROUP)
            radioGroup = nullptr;
        if (auto *radio = qobject_cast<QRadioButton *>(widget)) {
            if (radioGroup == nullptr)
                radioGroup = new QButtonGroup(m_window.get());
            radioGroup->addButton(radio);
        }
        if (widget->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous != nullptr)
            QWidget::setTabOrder(previous, widget);
        else
            m_window->firstTabStop = widget;
        previous = widget;
    }

    const QSize client = ToQRect(MapDialogRect({0, 0, m_template.cx, m_template.cy}, units)).size();
    if (m_template.style & WS_THICKFRAME)
        m_window->resize(client);
    else
        m_window->setFixedSize(client);

    if (m_template.style & WS_SYSMENU) {
        m_systemMenu = std::make_unique<CMenu>(
            HandleOf(m_window.get()), [this](UINT id) { SendSysCommand(id); });
        m_window->SetSystemMenu(QtMenu(*m_systemMenu));
    }
}

INT_PTR CDialogEx::DoModal()
{
    CreateDialogWindow(nullptr);
    if (OnInitDialog() && m_window->firstTabStop != nullptr)
        m_window->firstTabStop->setFocus();
    return m_window->exec();
}

BOOL CDialogEx::Create(CWnd *pParentWnd)
{
    CreateDialogWindow(pParentWnd);
    if (OnInitDialog() && m_window->firstTabStop != nullptr)
        m_window->firstTabStop->setFocus();
    m_window->show();
    return TRUE;
}

void CDialogEx::EndDialog(int nResult)
{
    // The window stays, hidden; its timers end with the dialog, as they would with a Windows
    // window.
    KillAllTimers();
    if (m_window)
        m_window->done(nResult);
}

void CDialogEx::SetIcon(IconId icon, BOOL)
{
    // Qt keeps one icon with all its sizes; the window system picks the large or small one.
    if (m_window)
        m_window->setWindowIcon(LoadIconResource(icon));
}

// Moving, sizing and the rest belong to the window manager here; none reaches the dialog.
void CDialogEx::DefaultSysCommand(UINT, LPARAM) { }

bool CDialogEx::StartWindowTimer(UINT_PTR nIDEvent, UINT nElapse)
{
    m_window->StartTimer(nIDEvent, nElapse);
    return true;
}

void CDialogEx::StopWindowTimer(UINT_PTR nIDEvent)
{
    if (m_window)
        m_window->StopTimer(nIDEvent);
}

void CDialogEx::PostWake()
{
    // The window lives as long as the dialog object, and workers end before that. A call by name
    // rather than a queued functor: a functor's holder is freed by whichever thread lets go of it
    // last, through reference counts inside Qt that the race checker cannot see.
    m_window->PostWake();
}

} // namespace platform
