// Command-line text (UTF-8) as the UTF-16 the protocol layer reads keys and IMEIs in, and the
// protocol layer's UTF-16 refusal texts back as UTF-8 for the terminal.
#pragma once

#include <string>
#include <string_view>

namespace invocation {

// Malformed sequences become U+FFFD, one for each byte that cannot start or continue a character.
std::u16string Utf8ToUtf16(std::string_view text);

// A lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

} // namespace invocation
