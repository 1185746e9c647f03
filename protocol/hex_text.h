// The hexadecimal text form of bytes: the one display form of every frame sent and every block
// received, and the reading of hand-typed hexadecimal text back into bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace protocol {

// The most ANSI bytes of typed text that are read (after white space is removed): 999, so at most
// 500 frame bytes come out.
inline constexpr std::size_t kMaxTypedHexChars = 999;

// The upper-case digit of the low four bits of value: the one digit table behind every hex text
// this program writes (display form, key text, check values in notices).
constexpr char UpperHexDigit(unsigned value)
{
    return "0123456789ABCDEF"[value & 0x0F];
}

// Appends count bytes to text as "%02X " items, with "\r\n" after every 16th item and nothing after
// the last one. A count of 0 appends nothing.
void AppendHexDump(std::u16string &text, const std::uint8_t *bytes, std::size_t count);

// The display form of bytes on an empty text: what the frame box shows for a frame.
std::u16string HexDump(const std::vector<std::uint8_t> &bytes);

// 0-9 for '0'-'9', 10-15 for 'a'-'f' and 'A'-'F', -1 for every other character: the one reading of
// a hex digit, whether a stray character is a zero (typed frames) or a mistake (piped text, NMEA
// checksums) is the caller's rule.
constexpr int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct ParsedHex
{
    std::vector<std::uint8_t> bytes;
    bool tooLong = false; // the text held more than kMaxTypedHexChars bytes; bytes is then empty
};

// Reads typed text: spaces, tabs, CRs and LFs are removed, the rest is converted to the thread's
// ANSI code page, which ends at its first zero byte, and read two characters to a byte. A non-hex
// character counts as the digit 0 and an odd count makes the last byte its single digit times 16.
ParsedHex ParseHexPairs(std::u16string_view text);

} // namespace protocol
