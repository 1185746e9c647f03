// For the window tests that stay on Qt because they look at Qt's own widgets (their fonts, focus,
// context menus, clipboard, key modifiers): the widget behind a control.
#pragma once

#include "platform/dialog/dialog.h"

class QWidget;

namespace dialogtest {

QWidget *Control(platform::CDialogEx &dialog, int id);

} // namespace dialogtest
