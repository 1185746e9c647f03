// Turns a fuzzer's bytes into window text. The first byte picks the reading: one character per
// byte (reaches ASCII digits, signs and separators quickly) or one UTF-16 unit per byte pair
// (reaches surrogates and CJK text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

inline std::u16string TextFrom(const std::uint8_t *data, std::size_t size)
{
    std::u16string text;
    if (size == 0)
        return text;
    const bool wide = data[0] & 1;
    ++data;
    --size;
    if (wide) {
        for (std::size_t i = 0; i + 1 < size; i += 2)
            text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    } else {
        text.assign(data, data + size);
    }
    return text;
}

// Splits the input at the first 0xFF byte into two texts (for targets that take two boxes).
inline std::pair<std::u16string, std::u16string> TwoTextsFrom(
    const std::uint8_t *data, std::size_t size)
{
    std::size_t cut = 0;
    while (cut < size && data[cut] != 0xFF)
        ++cut;
    const std::size_t rest = cut < size ? cut + 1 : size;
    return {TextFrom(data, cut), TextFrom(data + rest, size - rest)};
}

} // namespace fuzz
