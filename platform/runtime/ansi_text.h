// UTF-16 window text to the "ANSI" bytes that are hashed, resolved and parsed.
//
// On Windows this is the thread's ANSI code page; elsewhere it is the multibyte encoding of the
// calling thread's locale (LC_CTYPE), which a Qt application sets from the user's environment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Characters the encoding cannot represent become '?', as the Windows conversion does by default
// (which also maps some of them to a look-alike, as it does on Windows).
std::string ToAnsi(std::u16string_view text);

// The same conversion, or nothing when a character has no exact form in the encoding (no '?'
// stand-in, no look-alike): for text whose bytes must be the operator's own, such as a key.
std::optional<std::string> ToAnsiExactly(std::u16string_view text);

} // namespace platform
