// Start-up and the application object.
#include "ui/app.h"

#include "platform/dialog/framework_translations.h"
#include "platform/dialog/message_box.h"
#include "platform/dialog/win_app.h"
#include "platform/sockets/socket_library.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "ui/main_dialog.h"

using namespace platform;

CBrelvaneApp theApp;

CBrelvaneApp::CBrelvaneApp() noexcept
{
    m_dwRestartManagerSupportFlags = AFX_RESTART_MANAGER_SUPPORT_RESTART;
}

// The window system's own controls draw in the system's style, so the shell and visual managers of
// the Windows framework have nothing to stand for here.
BOOL CBrelvaneApp::InitInstance()
{
    InitCommonControlClasses(ICC_WIN95_CLASSES);
    CWinApp::InitInstance();
    // The framework's own texts in the window's language, whatever the desktop's.
    LoadFrameworkTranslations("zh_CN");

    if (!AfxSocketInit()) {
        AfxMessageBox(res::LoadString(IDS_SOCKET_INIT_FAILED));
        return FALSE;
    }

    SetRegistryKey(u"应用程序向导生成的本地应用程序");

    CBrelvaneDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;

    // The window has closed: end the program rather than start a message loop.
    return FALSE;
}
