// Helpers shared by the protocol tests: hex literals for byte strings. The independent MD5 is
// testsupport::ReferenceMd5.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testutil {

using Bytes = std::vector<std::uint8_t>;

// "F9 9F 03" → {0xF9, 0x9F, 0x03}; spaces are ignored.
inline Bytes HexBytes(std::string_view hex)
{
    Bytes out;
    std::string digits;
    for (char c : hex) {
        if (c != ' ')
            digits += c;
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string HexString(const std::uint8_t *p, std::size_t n)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += kDigits[p[i] >> 4];
        s += kDigits[p[i] & 15];
    }
    return s;
}

inline Bytes Concat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace testutil
