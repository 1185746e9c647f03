// Frames waiting to be written, kept as one run of bytes so a busy terminal writes many frames with
// one call, plus where each frame starts for the events. (Which reply answers which frame is the
// reply rule's, in reply_matcher.h.) Cleared, not freed, between batches, so a
// terminal in its stride allocates nothing here.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "session/terminal_basics.h"

namespace session {

struct BatchedFrame
{
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    std::uint16_t msgType = 0;
    std::uint32_t param = 0;
    FrameOrigin origin = FrameOrigin::Login;
    std::uint64_t sequence = 0; // set when the batch is written and its frames become owed
    std::chrono::steady_clock::time_point due {}; // a timed heartbeat's slot; none otherwise
};

class FrameBatch
{
public:
    void Append(std::span<const std::uint8_t> frame, std::uint16_t msgType, std::uint32_t param,
        FrameOrigin origin, std::chrono::steady_clock::time_point due = {});
    void Clear();
    bool Empty() const { return m_frames.empty(); }
    std::span<const std::uint8_t> Bytes() const { return m_bytes; }
    const std::vector<BatchedFrame> &Frames() const { return m_frames; }
    std::vector<BatchedFrame> &Frames() { return m_frames; }
    std::span<const std::uint8_t> BytesOf(const BatchedFrame &frame) const
    {
        return std::span(m_bytes).subspan(frame.offset, frame.size);
    }

private:
    std::vector<std::uint8_t> m_bytes;
    std::vector<BatchedFrame> m_frames;
};

} // namespace session
