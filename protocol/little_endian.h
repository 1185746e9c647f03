// Little-endian numbers in byte buffers: every multi-byte number of a frame, and MD5's words, are
// stored least significant byte first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace protocol {

// Writes the low Size bytes of value at p, least significant first; returns p + Size.
template <std::size_t Size>
constexpr std::uint8_t *StoreLittleEndian(std::uint8_t *p, std::uint64_t value)
{
    static_assert(Size >= 1 && Size <= 8);
    for (std::size_t i = 0; i < Size; ++i)
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return p + Size;
}

// Reads four bytes at p, least significant first.
constexpr std::uint32_t LoadLittleEndian32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
        | std::uint32_t(p[3]) << 24;
}

} // namespace protocol
