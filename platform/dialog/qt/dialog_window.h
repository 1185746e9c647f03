// The top-level window of a dialog. It turns the keys and window actions the Windows dialog manager
// interprets into commands for its dialog: Enter is OK, Escape is Cancel, the close box is
// SC_CLOSE, and the context menu (or Alt+Space) is the system menu.
#pragma once

#include <functional>

#include <QDialog>

#include "platform/dialog/win_types.h"

class QMenu;

namespace platform {

class DialogWindow : public QDialog
{
public:
    struct Sinks
    {
        std::function<void(int id)> command;
        std::function<void(UINT nID)> sysCommand;
    };

    DialogWindow(QWidget *parent, Qt::WindowFlags flags, Sinks sinks);

    // The system menu shown on a right click; nullptr when the window has none.
    void SetSystemMenu(QMenu *menu);

    // The control the focus starts on, as the Windows dialog manager picks it.
    QWidget *firstTabStop = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    Sinks m_sinks;
    QMenu *m_systemMenu = nullptr;
};

} // namespace platform
