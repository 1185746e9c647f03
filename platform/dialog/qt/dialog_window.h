// The top-level window of a dialog. It turns the keys and window actions the Windows dialog manager
// interprets into commands for its dialog: Enter is OK, Escape is Cancel, the close box is
// SC_CLOSE, and the context menu (or Alt+Space) is the system menu. It also runs the dialog's
// timers, as a Windows window does.
#pragma once

#include <functional>
#include <map>

#include <QDialog>

#include "platform/dialog/win_types.h"

class QMenu;
class QTimer;

namespace platform {

class DialogWindow : public QDialog
{
    Q_OBJECT

public:
    struct Sinks
    {
        std::function<void(int id)> command;
        std::function<void(UINT nID)> sysCommand;
        std::function<void()> wake; // the window thread's turn to run what workers queued
        std::function<void(UINT_PTR nIDEvent)> timer;
    };

    DialogWindow(QWidget *parent, Qt::WindowFlags flags, Sinks sinks);

    // A timer of the dialog's, delivered to the timer sink every milliseconds; one of the same id
    // is replaced.
    void StartTimer(UINT_PTR id, UINT milliseconds);
    void StopTimer(UINT_PTR id);

    // The system menu shown on a right click; nullptr when the window has none.
    void SetSystemMenu(QMenu *menu);

    // Any thread: asks the window thread to call the wake sink. Qt allocates, delivers and frees
    // the call's event itself; the caller shares nothing with the window thread but the queue,
    // which has its own lock.
    void PostWake();

    // The control the focus starts on, as the Windows dialog manager picks it.
    QWidget *firstTabStop = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    Q_INVOKABLE void Wake();

    Sinks m_sinks;
    QMenu *m_systemMenu = nullptr;
    std::map<UINT_PTR, QTimer *> m_timers; // children of the window
};

} // namespace platform
