// A template of ours as the Windows dialog manager reads one: a DLGTEMPLATEEX in memory, as the
// resource compiler would have written it into the program, for DialogBoxIndirectParamW and
// CreateDialogIndirectParamW.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dialog/dialog_template.h"

namespace platform {

// Extra dialog styles the framework adds to every template it shows: DS_CENTER, so a dialog opens
// in the middle of its owner (or of the screen) rather than at its template's 0, 0.
inline constexpr DWORD kAddedDialogStyles = 0x0800;

// The words of the template, aligned as the dialog manager expects: the header, the font, then
// each control on a four-byte boundary (the vector's storage is aligned for that). Buttons, edits
// and labels are the system's own classes by their ordinals; an icon control names its icon by
// ordinal, loaded from the module the dialog is created with.
std::vector<std::uint16_t> BuildDialogTemplateEx(const DialogTemplate &dialogTemplate);

} // namespace platform
