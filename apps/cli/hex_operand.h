// Hex text given to brelvane-cli, on its command line (--send, decode's operands) or piped to
// decode: strict, unlike the window's typed frames, where a stray character counts as a zero
// digit. Here a stray character is a mistake to report, naming where it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// "not a hex digit at character 3" for the first character that is neither white space nor a hex
// digit; none when every one is.
std::optional<std::string> NotHexDigitText(std::string_view text);

// White space is ignored; anything else must be pairs of hex digits. On a refusal, error says
// why ("not a hex digit at character 3", "an odd number of hex digits") and no bytes are given.
std::vector<std::uint8_t> ReadHexOperand(std::string_view text, std::string &error);

} // namespace cli
