// Multi-line edit keys.
#include "platform/dialog/qt/multi_line_edit.h"

#include <QKeyEvent>

namespace platform {

MultiLineEdit::MultiLineEdit(bool wantReturn, QWidget *parent)
    : QPlainTextEdit(parent), m_wantReturn(wantReturn)
{
    setTabChangesFocus(true);
}

void MultiLineEdit::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !m_wantReturn) {
        event->ignore(); // on to the dialog
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace platform
