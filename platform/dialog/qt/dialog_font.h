// The dialog font on Qt, and the dialog base units measured from it as Windows measures them.
#pragma once

#include <string_view>

#include <QFont>
#include <QRect>

#include "platform/dialog/dialog_units.h"

namespace platform {

// Measured as Windows measures a dialog font: the width of the 52 Latin letters, averaged and
// rounded, and the font's full line height.
DialogBaseUnits BaseUnitsOfFont(const QFont &font);

// The font a template names, on this machine: a name the font database does not know (the Windows
// "MS Shell Dlg") stands for the desktop's own dialog font at the template's size.
QFont DialogFont(std::u16string_view fontName, int pointSize);

inline QRect ToQRect(const DialogRect &pixels)
{
    return QRect(pixels.x, pixels.y, pixels.cx, pixels.cy);
}

} // namespace platform
