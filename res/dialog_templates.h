// The two dialog templates: the main window and the About box.
#pragma once

#include "platform/dialog/dialog_template.h"

namespace res {

extern const platform::DialogTemplate kMainDialogTemplate; // IDD_MAIN_DIALOG
extern const platform::DialogTemplate kAboutDialogTemplate; // IDD_ABOUT_DIALOG

} // namespace res
