// Control calls, carried out on the window thread.
#include "platform/dialog/wnd.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QThread>

#include "platform/dialog/message_box.h"
#include "platform/dialog/window_text.h"
#include "platform/dialog/window_thread_queue.h"

namespace platform {
namespace {

void SetWidgetText(QWidget *widget, std::u16string_view text)
{
    if (auto *box = qobject_cast<QPlainTextEdit *>(widget))
        box->setPlainText(ToDocumentText(text));
    else if (auto *line = qobject_cast<QLineEdit *>(widget))
        line->setText(ToQString(text));
    else if (auto *button = qobject_cast<QAbstractButton *>(widget))
        button->setText(ToQString(text));
    else if (auto *label = qobject_cast<QLabel *>(widget))
        label->setText(ToQString(text));
    else
        widget->setWindowTitle(ToQString(text));
}

// Inserting through a cursor of its own leaves the operator's caret and selection alone, so a
// selection being copied survives new replies. The view stays where the operator scrolled it,
// except that a view at the bottom follows the new text, as a terminal's does.
void AppendToBox(QPlainTextEdit *box, const QString &text)
{
    QScrollBar *bar = box->verticalScrollBar();
    const bool atBottom = bar->value() == bar->maximum();
    QTextCursor end(box->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    if (atBottom)
        bar->setValue(bar->maximum());
}

} // namespace

void CWnd::Attach(QWidget *widget, WindowThreadQueue *queue)
{
    m_widget = widget;
    m_queue = queue;
}

template <class Call> void CWnd::OnWindowThread(Call &&call)
{
    if (m_widget == nullptr)
        return;
    if (QThread::currentThread() == m_widget->thread()) {
        m_queue->RunPending();
        call();
    } else {
        m_queue->Post(std::forward<Call>(call));
    }
}

void CWnd::SetWindowText(std::u16string_view text)
{
    OnWindowThread([this, text = std::u16string(text)] { SetWidgetText(m_widget, text); });
}

void CWnd::EnableWindow(BOOL enable)
{
    OnWindowThread([this, enable] { m_widget->setEnabled(enable != FALSE); });
}

std::u16string CWnd::GetWindowText() const
{
    if (m_widget == nullptr)
        return {};
    m_queue->RunPending();
    if (auto *box = qobject_cast<QPlainTextEdit *>(m_widget))
        return FromDocumentText(box->document()->toRawText());
    if (auto *line = qobject_cast<QLineEdit *>(m_widget))
        return FromQString(line->text());
    if (auto *button = qobject_cast<QAbstractButton *>(m_widget))
        return FromQString(button->text());
    if (auto *label = qobject_cast<QLabel *>(m_widget))
        return FromQString(label->text());
    return FromQString(m_widget->windowTitle());
}

BOOL CWnd::IsWindowEnabled() const
{
    return m_widget != nullptr && m_widget->isEnabled() ? TRUE : FALSE;
}

int CWnd::MessageBox(std::u16string_view text)
{
    return ShowMessageBox(m_widget, text);
}

void CEdit::AppendText(std::u16string_view text)
{
    OnWindowThread([this, text = std::u16string(text)] {
        if (auto *box = qobject_cast<QPlainTextEdit *>(GetWidget()))
            AppendToBox(box, ToDocumentText(text));
        else if (auto *line = qobject_cast<QLineEdit *>(GetWidget()))
            line->setText(line->text() + ToQString(text));
    });
}

} // namespace platform
