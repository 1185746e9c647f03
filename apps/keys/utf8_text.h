// Command-line text (UTF-8) as the UTF-16 the protocol layer reads keys and IMEIs in.
#pragma once

#include <string>
#include <string_view>

namespace appkeys {

// Malformed sequences become U+FFFD, one for each byte that cannot start or continue a character.
std::u16string Utf8ToUtf16(std::string_view text);

} // namespace appkeys
