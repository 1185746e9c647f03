// The write batch.
#include "session/frame_batch.h"

namespace session {

// Append notes the current byte count as the frame's offset before adding its bytes, so the order
// matters. Clear empties both vectors together, since offsets mean nothing without the bytes.
void FrameBatch::Append(std::span<const std::uint8_t> frame, std::uint16_t msgType,
    std::uint32_t param, FrameOrigin origin, std::chrono::steady_clock::time_point due)
{
    m_frames.push_back({static_cast<std::uint32_t>(m_bytes.size()),
        static_cast<std::uint32_t>(frame.size()), msgType, param, origin, 0, due});
    m_bytes.insert(m_bytes.end(), frame.begin(), frame.end());
}

void FrameBatch::Clear()
{
    m_bytes.clear();
    m_frames.clear();
}

} // namespace session
