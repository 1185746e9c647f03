// <windows.h> for the Win32 backend's .cpp files, which include it after every header of ours.
// Windows names several of its functions as macros (MessageBox for MessageBoxW, and so on); the
// framework's classes have members of those names, so the macros are taken back here and the
// backend calls the wide functions by their own names.
#pragma once

#include "platform/dialog/win_types.h"

// Wide names for the generic ones (IDC_WAIT, MAKEINTATOM): every text here is UTF-16.
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <commctrl.h>

#undef AppendMenu
#undef GetWindowText
#undef LoadIcon
#undef LoadString
#undef MessageBox
#undef SetWindowText
