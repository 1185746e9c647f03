// UTF-16 window text to the "ANSI" bytes that are hashed, resolved and parsed.
//
// On Windows this is the thread's ANSI code page; elsewhere it is the multibyte encoding of the
// calling thread's locale (LC_CTYPE), which a Qt application sets from the user's environment.
// Characters the encoding cannot represent become '?', as the Windows conversion does by default.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string ToAnsi(std::u16string_view text);

} // namespace platform
