// What each backend does to one of its windows, on the window thread. The framework's shared code
// reaches a backend's windows only through these and the dialog's own backend members.
#pragma once

#include <string>
#include <string_view>

#include "platform/dialog/win_types.h"

namespace platform::native {

// Any thread: whether it is the thread that owns window.
bool IsWindowThread(WindowHandle window);

void SetText(WindowHandle window, std::u16string_view text);
std::u16string Text(WindowHandle window);
void Enable(WindowHandle window, bool enable);
bool IsEnabled(WindowHandle window);
// Check boxes and radio buttons.
bool IsChecked(WindowHandle button);
void SetChecked(WindowHandle button, bool checked);
// The window's frame on the screen, and moving or sizing it (the frame included).
CRect WindowRect(WindowHandle window);
void SetWindowRect(WindowHandle window, const CRect &rect);
// Window text appended at the end of an edit box; see CEdit::AppendText.
void AppendToEdit(WindowHandle box, std::u16string_view text);

} // namespace platform::native
