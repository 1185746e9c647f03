// Control calls on Qt widgets, on the window thread.
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QThread>

#include "platform/dialog/qt/qt_widget.h"
#include "platform/dialog/qt/window_text.h"
#include "platform/dialog/window_calls.h"

namespace platform::native {

bool IsWindowThread(WindowHandle window)
{
    return QThread::currentThread() == QtWidget(window)->thread();
}

void SetText(WindowHandle window, std::u16string_view text)
{
    QWidget *widget = QtWidget(window);
    if (auto *box = qobject_cast<QPlainTextEdit *>(widget))
        box->setPlainText(ToDocumentText(text));
    else if (auto *line = qobject_cast<QLineEdit *>(widget))
        line->setText(ToQString(text));
    else if (auto *button = qobject_cast<QAbstractButton *>(widget))
        button->setText(ToQString(text));
    else if (auto *label = qobject_cast<QLabel *>(widget))
        label->setText(ToDocumentText(text)); // a label's "\r\n" breaks the line, as on Windows
    else
        widget->setWindowTitle(ToQString(text));
}

std::u16string Text(WindowHandle window)
{
    QWidget *widget = QtWidget(window);
    if (auto *box = qobject_cast<QPlainTextEdit *>(widget))
        return FromDocumentText(box->document()->toRawText());
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        return FromQString(line->text());
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return FromQString(button->text());
    if (auto *label = qobject_cast<QLabel *>(widget))
        return FromDocumentText(label->text());
    return FromQString(widget->windowTitle());
}

void Enable(WindowHandle window, bool enable)
{
    QtWidget(window)->setEnabled(enable);
}

bool IsEnabled(WindowHandle window)
{
    return QtWidget(window)->isEnabled();
}

bool IsChecked(WindowHandle button)
{
    auto *box = qobject_cast<QAbstractButton *>(QtWidget(button));
    return box != nullptr && box->isChecked();
}

void SetChecked(WindowHandle button, bool checked)
{
    if (auto *box = qobject_cast<QAbstractButton *>(QtWidget(button)))
        box->setChecked(checked);
}

CRect WindowRect(WindowHandle window)
{
    const QRect frame = QtWidget(window)->frameGeometry();
    return {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
}

// A top-level widget moves by its frame and sizes by what is inside the frame.
void SetWindowRect(WindowHandle window, const CRect &rect)
{
    QWidget *widget = QtWidget(window);
    const QRect frame = widget->frameGeometry();
    const QSize border = frame.size() - widget->size();
    widget->move(rect.left, rect.top);
    widget->resize(rect.Width() - border.width(), rect.Height() - border.height());
}

// Inserting through a cursor of its own leaves the operator's caret and selection alone, so a
// selection being copied survives new replies. The view stays where the operator scrolled it,
// except that a view at the bottom follows the new text, as a terminal's does.
void AppendToEdit(WindowHandle window, std::u16string_view text)
{
    QWidget *widget = QtWidget(window);
    if (auto *box = qobject_cast<QPlainTextEdit *>(widget)) {
        QScrollBar *bar = box->verticalScrollBar();
        const bool atBottom = bar->value() == bar->maximum();
        QTextCursor end(box->document());
        end.movePosition(QTextCursor::End);
        end.insertText(ToDocumentText(text));
        if (atBottom)
            bar->setValue(bar->maximum());
    } else if (auto *line = qobject_cast<QLineEdit *>(widget)) {
        line->setText(line->text() + ToQString(text));
    }
}

} // namespace platform::native
