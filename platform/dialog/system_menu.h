// The window's system menu. Linux window managers give a program no system menu of its own, so it
// is the dialog's context menu (right click on the dialog, or the menu key) and opens with
// Alt+Space as the Windows one does. Its entries send system commands to the dialog.
#pragma once

#include <functional>
#include <string_view>

#include "platform/dialog/win_types.h"

class QMenu;
class QWidget;

namespace platform {

class CMenu
{
public:
    using SysCommandSink = std::function<void(UINT nID)>;

    // Starts with the window's own 关闭 entry, which sends SC_CLOSE.
    CMenu(QWidget *window, SysCommandSink sink);
    ~CMenu();
    CMenu(const CMenu &) = delete;
    CMenu &operator=(const CMenu &) = delete;

    // MF_SEPARATOR, or MF_STRING with a command id and its text ("&" marks the access key).
    BOOL AppendMenu(UINT nFlags, UINT nIDNewItem = 0, std::u16string_view text = {});

    QMenu *GetQMenu() const { return m_menu; }

private:
    QMenu *m_menu;
    SysCommandSink m_sink;
};

} // namespace platform
