#include "protocol/hex_text.h"

#include <algorithm>

#include "platform/runtime/ansi_text.h"

namespace protocol {

void AppendHexDump(std::u16string &text, const std::uint8_t *bytes, std::size_t count)
{
    // Three characters an item plus two for every full line, reserved once so a long block is
    // written without regrowing the text.
    text.reserve(text.size() + count * 3 + (count / 16) * 2);
    for (std::size_t i = 1; i <= count; ++i) {
        const std::uint8_t byte = bytes[i - 1];
        text += static_cast<char16_t>(UpperHexDigit(byte >> 4));
        text += static_cast<char16_t>(UpperHexDigit(byte));
        text += u' ';
        if (i % 16 == 0)
            text += u"\r\n";
    }
}

std::u16string HexDump(const std::vector<std::uint8_t> &bytes)
{
    std::u16string text;
    AppendHexDump(text, bytes.data(), bytes.size());
    return text;
}

namespace {

// A typed frame's digit: a character that is none counts as 0, as the window has always read it.
int TypedDigitValue(char c)
{
    return std::max(HexDigitValue(c), 0);
}

} // namespace

ParsedHex ParseHexPairs(std::u16string_view text)
{
    std::u16string compact;
    compact.reserve(text.size());
    for (const char16_t c : text) {
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            compact += c;
    }
    std::string ansi = platform::ToAnsi(compact);
    // The converted text is zero-terminated: a U+0000 typed or pasted into the box ends it there.
    ansi.resize(std::min(ansi.size(), ansi.find('\0')));

    ParsedHex parsed;
    if (ansi.size() > kMaxTypedHexChars) {
        parsed.tooLong = true;
        return parsed;
    }
    parsed.bytes.reserve((ansi.size() + 1) / 2);
    for (std::size_t i = 0; i < ansi.size(); i += 2) {
        // Past the end stands the terminating zero, which reads as the digit 0.
        const int high = TypedDigitValue(ansi[i]);
        const int low = i + 1 < ansi.size() ? TypedDigitValue(ansi[i + 1]) : 0;
        parsed.bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return parsed;
}

} // namespace protocol
