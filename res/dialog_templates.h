// The dialog templates: the main window, the About box and the 定时发送 dialog.
#pragma once

#include "platform/dialog/dialog_template.h"

namespace res {

extern const platform::DialogTemplate kMainDialogTemplate; // IDD_MAIN_DIALOG
extern const platform::DialogTemplate kAboutDialogTemplate; // IDD_ABOUT_DIALOG
extern const platform::DialogTemplate kTimedSendDialogTemplate; // IDD_TIMED_SEND_DIALOG

} // namespace res
