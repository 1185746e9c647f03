// UTF-8 (command lines, file names, the route readers' messages) as the UTF-16 the protocol layer
// and the window read text in, and UTF-16 back as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Malformed sequences become U+FFFD, one for each byte that cannot start or continue a character.
std::u16string Utf8ToUtf16(std::string_view text);

// A lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

} // namespace platform
