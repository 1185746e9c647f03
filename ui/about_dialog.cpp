// The About box: its template says everything; it has no members and no message map of its own.
#include "ui/about_dialog.h"

#include "res/dialog_templates.h"

CAboutDlg::CAboutDlg() : CDialogEx(res::kAboutDialogTemplate) { }
