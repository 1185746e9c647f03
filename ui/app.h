// CBrelvaneApp: the one application object. Its start-up starts the socket library, then runs the
// main window modally; the program ends when the window closes.
#pragma once

#include "platform/dialog/win_app.h"

class CBrelvaneApp : public platform::CWinApp
{
public:
    CBrelvaneApp() noexcept;

    platform::BOOL InitInstance() override;
};

extern CBrelvaneApp theApp;
