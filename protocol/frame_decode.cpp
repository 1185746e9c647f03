#include "protocol/frame_decode.h"

#include <algorithm>
#include <cstdio>

#include "protocol/little_endian.h"

namespace protocol {

namespace {

FrameHeader ReadHeader(const std::uint8_t *p)
{
    return FrameHeader {LoadLittleEndian<std::uint16_t>(p), LoadLittleEndian<std::uint16_t>(p + 2),
        LoadLittleEndian<std::uint32_t>(p + 4), LoadLittleEndian<std::uint32_t>(p + 8),
        LoadLittleEndian<std::uint32_t>(p + 12)};
}

PositionFields ReadPosition(const std::uint8_t *body)
{
    PositionFields f;
    f.time = LoadLittleEndian<std::uint32_t>(body);
    f.longitudeE6 = static_cast<std::int32_t>(LoadLittleEndian<std::uint32_t>(body + 4));
    f.latitudeE6 = static_cast<std::int32_t>(LoadLittleEndian<std::uint32_t>(body + 8));
    f.longitude = f.longitudeE6 / 1e6;
    f.latitude = f.latitudeE6 / 1e6;
    f.fixed = LoadLittleEndian<std::uint32_t>(body + 12);
    f.extra = LoadLittleEndian<std::uint16_t>(body + 16);
    return f;
}

void DecodeBody(DecodedFrame &frame)
{
    const std::uint8_t *body = frame.body.data();
    const std::size_t n = frame.body.size();
    switch (frame.header.msgType) {
    case MSG_LOGIN:
        if (n >= kLoginFieldsSize)
            frame.login
                = LoginFields {static_cast<std::int64_t>(LoadLittleEndian<std::uint64_t>(body))};
        break;
    case MSG_HEARTBEAT:
        if (n >= kHeartbeatFieldsSize)
            frame.heartbeat = HeartbeatFields {LoadLittleEndian<std::uint16_t>(body)};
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
