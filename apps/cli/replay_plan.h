// What a replay sends, taken from a capture: the first conversation whose client sent frames,
// its client-to-server bytes cut into frames and other runs, each with the time its last byte was
// captured, and every frame re-signed (and its login's IMEI swapped when asked).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "protocol/key_text.h"

namespace cli {

struct ReplayItem
{
    std::int64_t timeUs = 0;
    std::vector<std::uint8_t> bytes;
    bool frame = false; // a whole frame, re-signed; otherwise bytes sent as captured
};

struct ReplayPlan
{
    std::vector<ReplayItem> items;
    std::string server; // "10.0.0.1:9100", where the capture's terminal spoke to
    std::string error;
};

ReplayPlan MakeReplayPlan(std::span<const std::uint8_t> captureFile, const protocol::KeyText &key,
    std::optional<std::int64_t> imei);

} // namespace cli
