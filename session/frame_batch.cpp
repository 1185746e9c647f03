// The write batch and the queue of frames awaiting replies.
#include "session/frame_batch.h"

namespace session {

void FrameBatch::Append(std::span<const std::uint8_t> frame, std::uint16_t msgType,
    std::uint32_t param, FrameOrigin origin)
{
    m_frames.push_back({static_cast<std::uint32_t>(m_bytes.size()),
        static_cast<std::uint32_t>(frame.size()), msgType, param, origin});
    m_bytes.insert(m_bytes.end(), frame.begin(), frame.end());
}

void FrameBatch::Clear()
{
    m_bytes.clear();
    m_frames.clear();
}

void AwaitedReplies::Push(const AwaitedReply &reply)
{
    if (m_size == m_ring.size()) {
        // Unroll the ring into a larger one, oldest first.
        std::vector<AwaitedReply> larger;
        larger.reserve(m_ring.empty() ? 8 : m_ring.size() * 2);
        for (std::size_t i = 0; i < m_size; ++i)
            larger.push_back(m_ring[(m_head + i) % m_ring.size()]);
        larger.resize(larger.capacity());
        m_ring.swap(larger);
        m_head = 0;
    }
    m_ring[(m_head + m_size) % m_ring.size()] = reply;
    ++m_size;
}

void AwaitedReplies::Pop()
{
    m_head = (m_head + 1) % m_ring.size();
    --m_size;
}

} // namespace session
