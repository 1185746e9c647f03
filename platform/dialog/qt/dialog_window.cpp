// Dialog-manager keys, window actions and timers.
#include "platform/dialog/qt/dialog_window.h"

#include <algorithm>

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

namespace platform {

DialogWindow::DialogWindow(QWidget *parent, Qt::WindowFlags flags, Sinks sinks)
    : QDialog(parent, flags), m_sinks(std::move(sinks))
{ }

void DialogWindow::PostWake() { QMetaObject::invokeMethod(this, "Wake", Qt::QueuedConnection); }

void DialogWindow::Wake() { m_sinks.wake(); }

void DialogWindow::StartTimer(UINT_PTR id, UINT milliseconds)
{
    QTimer *&timer = m_timers[id];
    if (timer == nullptr) {
        timer = new QTimer(this);
        // Qt's default coarse timers may fire 5% early; a Windows timer never fires early.
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this, id] { m_sinks.timer(id); });
    }
    timer->start(static_cast<int>(std::min<UINT>(milliseconds, 0x7FFFFFFF)));
}

void DialogWindow::StopTimer(UINT_PTR id)
{
    // The timer may be the one whose timeout is being handled: it goes once control is back in
    // the event loop.
    if (const auto found = m_timers.find(id); found != m_timers.end()) {
        found->second->stop();
        found->second->deleteLater();
        m_timers.erase(found);
    }
}

void DialogWindow::SetSystemMenu(QMenu *menu)
{
    m_systemMenu = menu;
    auto *shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    connect(shortcut, &QShortcut::activated, this,
        [this] { m_systemMenu->popup(mapToGlobal(QPoint(0, 0))); });
}

void DialogWindow::keyPressEvent(QKeyEvent *event)
{
    // Keys reach the window only when the control with the focus has not taken them: a one-line
    // box, a button (none is auto-default) or a multi-line box without ES_WANTRETURN passes Enter
    // on.
    const bool plain = event->modifiers() == Qt::NoModifier
        || (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // A push button is the default button while it has the focus, so Enter clicks it; from
        // anywhere else Enter is OK.
        if (auto *button = qobject_cast<QPushButton *>(focusWidget()))
            button->click();
        else
            m_sinks.command(IDOK);
    } else if (event->matches(QKeySequence::Cancel)) {
        m_sinks.command(IDCANCEL);
    } else {
        event->ignore();
        return;
    }
    event->accept();
}

void DialogWindow::closeEvent(QCloseEvent *event)
{
    // The dialog decides whether it ends; QDialog::done hides it without coming back here.
    event->ignore();
    m_sinks.sysCommand(SC_CLOSE);
}

void DialogWindow::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_systemMenu == nullptr) {
        event->ignore();
        return;
    }
    m_systemMenu->popup(event->globalPos());
    event->accept();
}

} // namespace platform
