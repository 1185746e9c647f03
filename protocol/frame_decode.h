// One whole frame taken apart: its header, its body, whether its check is right for a key text,
// and the fields of the three terminal messages. Nothing is assumed of other types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/frame.h"
#include "protocol/key_text.h"

namespace protocol {

struct LoginFields
{
    std::int64_t imei = 0;
};

struct HeartbeatFields
{
    std::uint16_t status = 0; // 0x0440 in our heartbeat
};

struct PositionFields
{
    std::uint32_t time = 0; // seconds since 1970 (low 32 bits)
    std::int32_t longitudeE6 = 0, latitudeE6 = 0;
    double longitude = 0, latitude = 0; // degrees (E6 / 1e6)
    std::uint32_t fixed = 0; // 0x00C80112 in our position frames
    std::uint16_t extra = 0; // 100 in our position frames
};

inline constexpr std::size_t kLoginFieldsSize = 8;
inline constexpr std::size_t kHeartbeatFieldsSize = 2;
inline constexpr std::size_t kPositionFieldsSize = 18;

struct DecodedFrame
{
    FrameHeader header;
    std::vector<std::uint8_t> body;
    FrameCheckValue check {}; // as on the wire
    FrameCheckValue expectedCheck {}; // valid when checkVerified
    bool checkVerified = false; // a key text was given
    bool checkOk = false; // valid when checkVerified
    std::optional<LoginFields> login; // type 1 with a body of at least 8 bytes
    std::optional<HeartbeatFields> heartbeat; // type 3 with a body of at least 2 bytes
    std::optional<PositionFields> position; // type 0x11 with a body of at least 18 bytes
};

// Decodes one whole frame as FrameReader yields it (at least 20 bytes, starting F9 9F, length
// consistent); nullopt otherwise. With a key text the check is verified.
std::optional<DecodedFrame> DecodeFrame(
    const std::uint8_t *bytes, std::size_t size, const KeyText *keyText);

// "登录", "心跳", "定位" for types 1, 3, 0x11; otherwise "0x" and the number in upper-case hex with
// at least two digits ("0x81", "0x1234"). UTF-8.
std::string MessageTypeName(std::uint16_t msgType);

} // namespace protocol
