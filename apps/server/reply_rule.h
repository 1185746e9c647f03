// The reference server's documented answer: to every frame one frame back, of type request type
// | 0x80 and the request's param, whose body is the request's four check bytes as they came, with
// a check computed with the terminal's key. A client can therefore match every reply to the frame
// it answers and prove the server saw that exact frame.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "protocol/frame_decode.h"

namespace refserver {

inline constexpr std::uint16_t kReplyTypeBit = 0x80;

std::vector<std::uint8_t> MakeReply(
    const protocol::DecodedFrame &request, const protocol::KeyText &keyText);
// The same reply appended to out.
void AppendReply(std::vector<std::uint8_t> &out, const protocol::DecodedFrame &request,
    const protocol::KeyText &keyText);

// True when the frame's check is the one keyText gives. frame is the whole frame as read.
bool CheckMatches(std::span<const std::uint8_t> frame, const protocol::KeyText &keyText);

} // namespace refserver
