/*
 * Builds the reply to a frame and recomputes a frame's check for comparison, both with the key
 * text the caller picks. MakeReply is AppendReply into an empty vector, so both give the same
 * bytes.
 */
#include "apps/server/reply_rule.h"

#include <algorithm>

namespace refserver {

std::vector<std::uint8_t> MakeReply(
    const protocol::DecodedFrame &request, const protocol::KeyText &keyText)
{
    std::vector<std::uint8_t> reply;
    AppendReply(reply, request, keyText);
    return reply;
}

void AppendReply(std::vector<std::uint8_t> &out, const protocol::DecodedFrame &request,
    const protocol::KeyText &keyText)
{
    // Setting the bit keeps the rest of the type: 0x01 becomes 0x81.
    const auto type = static_cast<std::uint16_t>(request.header.msgType | kReplyTypeBit);
    protocol::AppendFrame(
        out, type, request.header.param, request.check.data(), request.check.size(), keyText);
}

bool CheckMatches(std::span<const std::uint8_t> frame, const protocol::KeyText &keyText)
{
    // Sizes are unsigned: on a shorter frame the subtraction below could wrap around.
    if (frame.size() < protocol::kFrameHeaderSize + protocol::kFrameCheckSize)
        return false;
    const std::size_t checked = frame.size() - protocol::kFrameCheckSize;
    const protocol::FrameCheckValue expected = protocol::FrameCheck(frame.data(), checked, keyText);
    return std::equal(
        expected.begin(), expected.end(), frame.begin() + static_cast<std::ptrdiff_t>(checked));
}

} // namespace refserver
