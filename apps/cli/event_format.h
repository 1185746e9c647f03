// The pieces every output line is made of, shared by the run's events and decode: times, hex
// forms, frame fields as text and as JSON.
#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>

#include "protocol/frame_decode.h"
#include "session/terminal_basics.h"

namespace cli {

using WallTime = std::chrono::system_clock::time_point;

// "12:00:01.123" in local time.
std::string ClockText(WallTime time);
// "2026-12-16T12:00:01.123Z".
std::string IsoTimeText(WallTime time);

// "F99F0100…": upper case, no spaces.
std::string HexCompact(std::span<const std::uint8_t> bytes);
// The window's "%02X " items on one line for the first maxBytes bytes, then "…" when there were
// more: "F9 9F 01 00 …".
std::string HexPreview(std::span<const std::uint8_t> bytes, std::size_t maxBytes = 4);

double Milliseconds(session::Duration duration);

// "IMEI 860000000000001", "经纬度 116.397128,39.916527 时间 2023-11-14T22:13:20Z", "" for others.
std::string FieldsText(const protocol::DecodedFrame &frame);

// type, msg_type, length, param, hex, and check_ok when the check was verified, plus the fields
// of the terminal's messages (imei; status; longitude, latitude, position_time).
nlohmann::ordered_json FrameJson(
    const protocol::DecodedFrame &frame, std::span<const std::uint8_t> bytes);

} // namespace cli
