// Builds the widget for one control of a dialog template, placed in pixels from its dialog units.
#pragma once

#include <functional>

#include "platform/dialog/dialog_template.h"
#include "platform/dialog/dialog_units.h"

class QWidget;

namespace platform {

// clicked receives the control id when a push button is clicked.
QWidget *CreateControl(const ControlTemplate &control, QWidget *parent, DialogBaseUnits units,
    const std::function<void(int id)> &clicked);

} // namespace platform
