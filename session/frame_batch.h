// Frames waiting to be written, kept as one run of bytes so a busy terminal writes many frames with
// one call, plus where each frame starts for the events. Cleared, not freed, between batches, so a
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
};

class FrameBatch
{
public:
    void Append(std::span<const std::uint8_t> frame, std::uint16_t msgType, std::uint32_t param,
        FrameOrigin origin);
    void Clear();
    bool Empty() const { return m_frames.empty(); }
    std::span<const std::uint8_t> Bytes() const { return m_bytes; }
    const std::vector<BatchedFrame> &Frames() const { return m_frames; }
    std::span<const std::uint8_t> BytesOf(const BatchedFrame &frame) const
    {
        return std::span(m_bytes).subspan(frame.offset, frame.size);
    }

private:
    std::vector<std::uint8_t> m_bytes;
    std::vector<BatchedFrame> m_frames;
};

// A frame sent and not yet answered.
struct AwaitedReply
{
    std::chrono::steady_clock::time_point sentAt;
    std::uint16_t msgType = 0;
    std::uint32_t param = 0;
    FrameOrigin origin = FrameOrigin::Login;
};

// First in, first out, over a ring that only grows: replies are matched to frames in send order.
class AwaitedReplies
{
public:
    void Push(const AwaitedReply &reply);
    const AwaitedReply &Front() const { return m_ring[m_head]; }
    void Pop();
    bool Empty() const { return m_size == 0; }
    std::size_t Size() const { return m_size; }
    void Clear() { m_head = m_size = 0; }

private:
    std::vector<AwaitedReply> m_ring;
    std::size_t m_head = 0;
    std::size_t m_size = 0;
};

} // namespace session
