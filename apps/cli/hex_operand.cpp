/*
 * Turns hex text into bytes in two passes: the whole text is searched for a stray character first,
 * then its digits are paired, high half first. The second pass can therefore take whatever is not
 * white space as a digit.
 */
#include "apps/cli/hex_operand.h"

#include <utility>

#include "protocol/hex_text.h"

namespace cli {

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

std::optional<std::string> NotHexDigitText(std::string_view text)
{
    // Positions count from 1 and include white space: in F9 G0 the G is character 4.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsSpace(text[i]) && protocol::HexDigitValue(text[i]) < 0)
            return "not a hex digit at character " + std::to_string(i + 1);
    }
    return std::nullopt;
}

std::vector<std::uint8_t> ReadHexOperand(std::string_view text, std::string &error)
{
    if (auto notHex = NotHexDigitText(text)) {
        error = std::move(*notHex);
        return {};
    }
    std::vector<std::uint8_t> bytes;
    // -1 means no half is waiting.
    int high = -1;
    for (const char c : text) {
        if (IsSpace(c))
            continue;
        const int digit = protocol::HexDigitValue(c);
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    if (high >= 0) {
        error = "an odd number of hex digits";
        return {};
    }
    return bytes;
}

} // namespace cli
