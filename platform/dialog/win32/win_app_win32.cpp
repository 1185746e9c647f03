// The application object on USER32: InitInstance, then a message loop only if it asks for one.
#include "platform/dialog/win_app.h"

#include "platform/dialog/win32/windows_api.h"

namespace platform {

void CWinApp::SetRegistryKey(std::u16string_view key)
{
    m_registryKey = key;
}

BOOL InitCommonControlClasses(DWORD classes)
{
    INITCOMMONCONTROLSEX init {};
    init.dwSize = sizeof init;
    init.dwICC = classes;
    return InitCommonControlsEx(&init);
}

int AfxWinMain(CWinApp &app, int &, char **)
{
    if (app.InitInstance()) {
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return app.ExitInstance();
}

} // namespace platform
