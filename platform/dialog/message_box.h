// The modal message box every failure reaches the operator through: the text, one OK button and the
// application's title as caption. A test can watch each box as it is shown and have it dismissed.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog/win_types.h"

namespace platform {

struct ShownMessageBox
{
    std::u16string text;
    std::u16string caption;
    int buttonCount = 0;
    std::vector<std::u16string> buttonTexts;
};

// Called while the box is up, inside its modal loop; the box is dismissed with OK when the hook
// returns. nullptr restores the real, operator-dismissed box. Returns the hook it replaces.
using MessageBoxHook = std::function<void(const ShownMessageBox &)>;
MessageBoxHook SetMessageBoxHookForTest(MessageBoxHook hook);

// Window thread. owner may be null. Returns IDOK once the box is dismissed.
int ShowMessageBox(WindowHandle owner, std::u16string_view text);

// The box with no owner window, as the application shows it before it has one.
int AfxMessageBox(std::u16string_view text);

// The caption every box carries: the application's title, which is the executable's name as the
// Windows framework takes it when the application names none.
std::u16string MessageBoxCaption();

} // namespace platform
