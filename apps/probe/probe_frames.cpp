#include "apps/probe/probe_frames.h"

#include <algorithm>

#include "protocol/frame.h"
#include "protocol/little_endian.h"
#include "protocol/terminal_messages.h"

namespace probe {

Bytes LoginFrame(std::int64_t imei, const protocol::KeyText &key)
{
    // The body as MakeLogin lays it out; built here because MakeLogin refuses IMEI 0 by design.
    Bytes body(24);
    protocol::StoreLittleEndian(body.data(), static_cast<std::uint64_t>(imei));
    return protocol::BuildFrame(
        protocol::MSG_LOGIN, protocol::kLoginParam, body.data(), body.size(), key);
}

Bytes HeartbeatFrame(const protocol::KeyText &key)
{
    return protocol::BuildFrame(protocol::MakeHeartbeat(), key);
}

Bytes PositionFrame(std::uint32_t longitudeE6, std::uint32_t latitudeE6, std::uint32_t time,
    const protocol::KeyText &key)
{
    Bytes body(24);
    protocol::StoreLittleEndian(&body[0], time);
    protocol::StoreLittleEndian(&body[4], longitudeE6);
    protocol::StoreLittleEndian(&body[8], latitudeE6);
    protocol::StoreLittleEndian<std::uint32_t>(&body[12], 0x00C80112);
    protocol::StoreLittleEndian<std::uint16_t>(&body[16], 100);
    return protocol::BuildFrame(protocol::MSG_POSITION, 0, body.data(), body.size(), key);
}

Bytes PositionFrame(
    double longitude, double latitude, std::uint32_t time, const protocol::KeyText &key)
{
    return PositionFrame(
        protocol::ScaleCoordinate(longitude), protocol::ScaleCoordinate(latitude), time, key);
}

void Resign(Bytes &frame, const protocol::KeyText &key)
{
    if (frame.size() < protocol::kFrameCheckSize)
        return;
    const std::size_t checked = frame.size() - protocol::kFrameCheckSize;
    const auto check = protocol::FrameCheck(frame.data(), checked, key);
    std::copy(check.begin(), check.end(), frame.begin() + static_cast<std::ptrdiff_t>(checked));
}

std::uint32_t ClaimedBodyLength(std::span<const std::uint8_t> frame)
{
    if (frame.size() < 8)
        return 0;
    return protocol::LoadLittleEndian<std::uint32_t>(&frame[4]);
}

} // namespace probe
