// Little-endian numbers in byte buffers: every multi-byte number of a frame, and MD5's words, are
// stored least significant byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace protocol {

// Writes the sizeof(T) bytes of value at p, least significant first; returns p + sizeof(T).
template <class T> constexpr std::uint8_t *StoreLittleEndian(std::uint8_t *p, T value)
{
    static_assert(std::is_unsigned_v<T>);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return p + sizeof(T);
}

// Reads sizeof(T) bytes at p, least significant first.
template <class T> constexpr T LoadLittleEndian(const std::uint8_t *p)
{
    static_assert(std::is_unsigned_v<T>);
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value = static_cast<T>(value | static_cast<T>(T(p[i]) << (8 * i)));
    return value;
}

} // namespace protocol
