// The application object over QApplication.
#include "platform/dialog/win_app.h"

#include <memory>

#include <QApplication>

#include "platform/dialog/qt/window_text.h"

namespace platform {

void CWinApp::SetRegistryKey(std::u16string_view key)
{
    m_registryKey = key;
    // Where Qt would keep settings, had the program any.
    QCoreApplication::setOrganizationName(ToQString(key));
}

BOOL InitCommonControlClasses(DWORD)
{
    return TRUE;
}

int AfxWinMain(CWinApp &app, int &argc, char **argv)
{
    std::unique_ptr<QApplication> qtApp;
    if (QApplication::instance() == nullptr)
        qtApp = std::make_unique<QApplication>(argc, argv);
    if (app.InitInstance())
        QApplication::exec();
    return app.ExitInstance();
}

} // namespace platform
