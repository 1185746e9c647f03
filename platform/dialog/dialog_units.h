// Dialog units: a template's positions are in quarters of the dialog font's average character width
// and eighths of its height, so a dialog grows with its font as it does on Windows.
#pragma once

#include <QFont>
#include <QRect>

#include "platform/dialog/dialog_template.h"

namespace platform {

struct DialogBaseUnits
{
    int cx = 0; // average character width in pixels
    int cy = 0; // character height in pixels
};

// Measured as Windows measures a dialog font: the width of the 52 Latin letters, averaged and
// rounded, and the font's full line height.
DialogBaseUnits BaseUnitsOfFont(const QFont &font);

// x and width scale by cx / 4, y and height by cy / 8, rounded to the nearest pixel.
QRect MapDialogRect(const DialogRect &rect, DialogBaseUnits units);

// The font a template names, on this machine: a name the font database does not know (the Windows
// "MS Shell Dlg") stands for the desktop's own dialog font at the template's size.
QFont DialogFont(std::u16string_view fontName, int pointSize);

} // namespace platform
