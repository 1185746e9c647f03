// A dialog template as data: the dialog's caption, font, size and styles, and its controls in tab
// order with positions in dialog units. The dialog framework builds a window from one of these.
#pragma once

#include <span>
#include <string_view>

#include "platform/dialog/win_types.h"

namespace platform {

enum class ControlKind
{
    PushButton,
    Label,
    Icon,
    Edit,
};

struct DialogRect
{
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    bool operator==(const DialogRect &) const = default;
};

struct ControlTemplate
{
    ControlKind kind;
    int id; // -1 for a label nobody addresses
    std::u16string_view text;
    DialogRect rect;
    DWORD style; // WS_/ES_/BS_/SS_ bits
    int iconId = 0; // ControlKind::Icon: the icon resource shown
};

struct DialogTemplate
{
    int id;
    std::u16string_view caption;
    std::u16string_view fontName;
    int fontPointSize;
    int cx; // client size in dialog units
    int cy;
    DWORD style;
    DWORD exStyle;
    std::span<const ControlTemplate> controls;
};

} // namespace platform
