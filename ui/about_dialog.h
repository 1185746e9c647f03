// CAboutDlg: the About box, opened from the main window's system menu.
#pragma once

#include "platform/dialog/dialog.h"

class CAboutDlg : public platform::CDialogEx
{
public:
    CAboutDlg();
};
