// Dialog units: a template's positions are in quarters of the dialog font's average character width
// and eighths of its height, so a dialog grows with its font as it does on Windows. The Windows
// dialog manager does this arithmetic itself; the Qt backend does it here.
#pragma once

#include "platform/dialog/dialog_template.h"

namespace platform {

struct DialogBaseUnits
{
    int cx = 0; // average character width in pixels
    int cy = 0; // character height in pixels
};

// x and width scale by cx / 4, y and height by cy / 8, rounded half away from zero as MulDiv does.
// The result is in pixels.
DialogRect MapDialogRect(const DialogRect &rect, DialogBaseUnits units);

} // namespace platform
