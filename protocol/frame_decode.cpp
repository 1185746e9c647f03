#include "protocol/frame_decode.h"

#include <algorithm>
#include <cstdio>

namespace protocol {

namespace {

std::uint16_t Le16(const std::uint8_t *p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t Le32(const std::uint8_t *p)
{
    return std::uint32_t(Le16(p)) | std::uint32_t(Le16(p + 2)) << 16;
}

std::uint64_t Le64(const std::uint8_t *p)
{
    return std::uint64_t(Le32(p)) | std::uint64_t(Le32(p + 4)) << 32;
}

FrameHeader ReadHeader(const std::uint8_t *p)
{
    return FrameHeader {Le16(p), Le16(p + 2), Le32(p + 4), Le32(p + 8), Le32(p + 12)};
}

PositionFields ReadPosition(const std::uint8_t *body)
{
    PositionFields f;
    f.time = Le32(body);
    f.longitudeE6 = static_cast<std::int32_t>(Le32(body + 4));
    f.latitudeE6 = static_cast<std::int32_t>(Le32(body + 8));
    f.longitude = f.longitudeE6 / 1e6;
    f.latitude = f.latitudeE6 / 1e6;
    f.fixed = Le32(body + 12);
    f.extra = Le16(body + 16);
    return f;
}

void DecodeBody(DecodedFrame &frame)
{
    const std::uint8_t *body = frame.body.data();
    const std::size_t n = frame.body.size();
    switch (frame.header.msgType) {
    case MSG_LOGIN:
        if (n >= kLoginFieldsSize)
            frame.login = LoginFields {static_cast<std::int64_t>(Le64(body))};
        break;
    case MSG_HEARTBEAT:
        if (n >= kHeartbeatFieldsSize)
            frame.heartbeat = HeartbeatFields {Le16(body)};
        break;
    case MSG_POSITION:
        if (n >= kPositionFieldsSize)
            frame.position = ReadPosition(body);
        break;
    default:
        break;
    }
}

} // namespace

std::optional<DecodedFrame> DecodeFrame(
    const std::uint8_t *bytes, std::size_t size, const KeyText *keyText)
{
    if (size < kFrameHeaderSize + kFrameCheckSize)
        return std::nullopt;
    DecodedFrame frame;
    frame.header = ReadHeader(bytes);
    if (frame.header.magic != FRAME_MAGIC
        || frame.header.bodyLength != size - kFrameHeaderSize - kFrameCheckSize)
        return std::nullopt;

    const std::size_t checkAt = size - kFrameCheckSize;
    frame.body.assign(bytes + kFrameHeaderSize, bytes + checkAt);
    std::copy_n(bytes + checkAt, kFrameCheckSize, frame.check.begin());
    if (keyText) {
        frame.checkVerified = true;
        frame.expectedCheck = FrameCheck(bytes, checkAt, *keyText);
        frame.checkOk = frame.expectedCheck == frame.check;
    }
    DecodeBody(frame);
    return frame;
}

std::string MessageTypeName(std::uint16_t msgType)
{
    switch (msgType) {
    case MSG_LOGIN:
        return "登录";
    case MSG_HEARTBEAT:
        return "心跳";
    case MSG_POSITION:
        return "定位";
    default:
        break;
    }
    char text[8];
    (void)std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(msgType));
    return text;
}

} // namespace protocol
