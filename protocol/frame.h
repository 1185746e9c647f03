// The frame: a 16-byte little-endian header, a body and a 4-byte check value computed with MD5 over
// header, body and the key text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/key_text.h"

namespace protocol {

inline constexpr std::uint16_t FRAME_MAGIC = 0x9FF9; // the bytes F9 9F on the wire

inline constexpr std::uint16_t MSG_LOGIN = 1;
inline constexpr std::uint16_t MSG_HEARTBEAT = 3;
inline constexpr std::uint16_t MSG_POSITION = 0x11;

inline constexpr std::size_t kFrameHeaderSize = 16;
inline constexpr std::size_t kFrameCheckSize = 4;

struct FrameHeader
{
    std::uint16_t magic = FRAME_MAGIC;
    std::uint16_t msgType = 0;
    std::uint32_t bodyLength = 0;
    std::uint32_t reserved = 0;
    std::uint32_t param = 0;
};

using FrameCheckValue = std::array<std::uint8_t, kFrameCheckSize>;

// The first four bytes of MD5 over bytes[0..m) followed by the 32 key-text bytes.
FrameCheckValue FrameCheck(const std::uint8_t *bytes, std::size_t m, const KeyText &keyText);

// Header, the n body bytes and the check: n + 20 bytes.
std::vector<std::uint8_t> BuildFrame(std::uint16_t msgType, std::uint32_t param,
    const std::uint8_t *body, std::size_t n, const KeyText &keyText);

// The same frame appended to out: a connection that keeps its buffer allocates nothing per frame.
void AppendFrame(std::vector<std::uint8_t> &out, std::uint16_t msgType, std::uint32_t param,
    const std::uint8_t *body, std::size_t n, const KeyText &keyText);

// A check value as the operator reads it: its four bytes taken big-endian, so "%08X" prints the
// digits in wire order.
std::uint32_t CheckValueForDisplay(const FrameCheckValue &check);

} // namespace protocol
