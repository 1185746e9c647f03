// The Qt objects behind the framework's handles, for the Qt backend and for tests that look at the
// widgets themselves.
#pragma once

#include <QIcon>
#include <QMenu>
#include <QWidget>

#include "platform/dialog/system_menu.h"
#include "platform/dialog/win_types.h"
#include "platform/dialog/wnd.h"

namespace platform {

struct CMenu::Native
{
    QMenu *menu = nullptr; // owned by its window
    SysCommandSink sink;
};

inline QWidget *QtWidget(WindowHandle window)
{
    return reinterpret_cast<QWidget *>(window);
}

inline WindowHandle HandleOf(QWidget *widget)
{
    return reinterpret_cast<WindowHandle>(widget);
}

inline QWidget *QtWidget(const CWnd &wnd)
{
    return QtWidget(wnd.GetSafeHwnd());
}

inline QMenu *QtMenu(const CMenu &menu)
{
    return menu.GetNative().menu;
}

// The icon with this id, in every size the program's resources hold for it (the files under
// ":/icons/<id>/"), or a null icon when there is none.
QIcon LoadIconResource(IconId icon);

} // namespace platform
