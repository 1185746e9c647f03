// The window's system menu. On Windows it is the window's own; Linux window managers give a program
// none, so there it is the dialog's context menu (right click on the dialog, or the menu key) and
// opens with Alt+Space as the Windows one does. Its entries send system commands to the dialog.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/dialog/win_types.h"

namespace platform {

class CMenu
{
public:
    using SysCommandSink = std::function<void(UINT nID)>;

    // The system menu of window. Where the backend makes the menu itself, it starts with the
    // window's own 关闭 entry, which sends SC_CLOSE, and sink receives the commands chosen; on
    // Windows they arrive at the window as WM_SYSCOMMAND.
    CMenu(WindowHandle window, SysCommandSink sink);
    ~CMenu();
    CMenu(const CMenu &) = delete;
    CMenu &operator=(const CMenu &) = delete;

    // MF_SEPARATOR, or MF_STRING with a command id and its text ("&" marks the access key).
    BOOL AppendMenu(UINT nFlags, UINT nIDNewItem = 0, std::u16string_view text = {});

    // The backend's menu, for the backend and its tests.
    struct Native;
    Native &GetNative() const { return *m_native; }

private:
    std::unique_ptr<Native> m_native;
};

} // namespace platform
