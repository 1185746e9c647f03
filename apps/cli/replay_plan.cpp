#include "apps/cli/replay_plan.h"

#include "capture/capture_reader.h"
#include "protocol/frame.h"
#include "protocol/frame_reader.h"
#include "protocol/little_endian.h"

namespace cli {

namespace {

std::string Address(std::uint32_t address, std::uint16_t port)
{
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "."
        + std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF) + ":"
        + std::to_string(port);
}

void Resign(std::vector<std::uint8_t> &frame, const protocol::KeyText &key,
    std::optional<std::int64_t> imei)
{
    const auto type = protocol::LoadLittleEndian<std::uint16_t>(&frame[2]);
    if (imei && type == protocol::MSG_LOGIN && frame.size() >= protocol::kFrameHeaderSize + 8 + 4)
        protocol::StoreLittleEndian(
            &frame[protocol::kFrameHeaderSize], static_cast<std::uint64_t>(*imei));
    const std::size_t checked = frame.size() - protocol::kFrameCheckSize;
    const auto check = protocol::FrameCheck(frame.data(), checked, key);
    std::copy(check.begin(), check.end(), frame.begin() + static_cast<std::ptrdiff_t>(checked));
}

} // namespace

ReplayPlan MakeReplayPlan(std::span<const std::uint8_t> captureFile, const protocol::KeyText &key,
    std::optional<std::int64_t> imei)
{
    ReplayPlan plan;
    const capture::CaptureReading reading = capture::ReadCapture(captureFile);
    if (!reading.error.empty()) {
        plan.error = reading.error;
        return plan;
    }
    for (const auto &conversation : reading.conversations) {
        protocol::FrameReader reader;
        std::vector<protocol::StreamItem> items;
        std::vector<ReplayItem> planned;
        bool anyFrame = false;
        for (const auto &segment : conversation.segments) {
            if (segment.direction != capture::Direction::ClientToServer)
                continue;
            items.clear();
            reader.Feed(segment.bytes.data(), segment.bytes.size(), items);
            for (auto &item : items) {
                const bool frame = item.kind == protocol::StreamItem::Kind::Frame;
                anyFrame = anyFrame || frame;
                if (frame)
                    Resign(item.bytes, key, imei);
                planned.push_back({segment.timestampUs, std::move(item.bytes), frame});
            }
        }
        items.clear();
        reader.Finish(items);
        for (auto &item : items) {
            const std::int64_t at = planned.empty() ? conversation.startUs : planned.back().timeUs;
            planned.push_back({at, std::move(item.bytes), false});
        }
        if (anyFrame) {
            plan.items = std::move(planned);
            plan.server = Address(conversation.serverAddress, conversation.serverPort);
            return plan;
        }
    }
    plan.error = "no conversation in the capture in which a terminal sent a frame";
    return plan;
}

} // namespace cli
