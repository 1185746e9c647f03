// CWinApp: the one application object. AfxWinMain runs InitInstance and returns the process's exit
// code.
#pragma once

#include <string>
#include <string_view>

#include "platform/dialog/win_types.h"
#include "platform/dialog/wnd.h"

namespace platform {

class CWinApp
{
public:
    CWinApp() noexcept = default;
    virtual ~CWinApp() = default;
    CWinApp(const CWinApp &) = delete;
    CWinApp &operator=(const CWinApp &) = delete;

    virtual BOOL InitInstance();
    virtual int ExitInstance();

    // Names where settings would be kept. Only the name is recorded: nothing is read or written.
    void SetRegistryKey(std::u16string_view key);
    const std::u16string &GetRegistryKey() const { return m_registryKey; }

    CWnd *m_pMainWnd = nullptr;
    DWORD m_dwRestartManagerSupportFlags = 0;

private:
    std::u16string m_registryKey;
};

// Registers the common control classes (ICC_ bits) with the window system, as InitCommonControlsEx
// does; Qt's widgets need none, and there it does nothing. Returns whether they are registered.
BOOL InitCommonControlClasses(DWORD classes);

// Creates the toolkit's application where it has one (Qt's, unless a test made it), runs
// app.InitInstance and, if that asks for it, the event loop; returns app.ExitInstance().
int AfxWinMain(CWinApp &app, int &argc, char **argv);

} // namespace platform
