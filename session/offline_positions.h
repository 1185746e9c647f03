// The positions a terminal keeps while its link is down, to upload in order right after its next
// login, as trackers do. Bounded: when full, the oldest goes to make room for the newest. Each
// frame is kept whole, with the time it was made written in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace session {

class OfflinePositions
{
public:
    explicit OfflinePositions(std::size_t capacity) : m_capacity(capacity) { }

    // Keeps the frame; true when the oldest was dropped to make room for it.
    bool Keep(std::vector<std::uint8_t> frame)
    {
        bool dropped = false;
        if (m_frames.size() >= m_capacity && !m_frames.empty()) {
            m_frames.pop_front();
            dropped = true;
        }
        m_frames.push_back(std::move(frame));
        return dropped;
    }

    bool Empty() const { return m_frames.empty(); }
    std::size_t Size() const { return m_frames.size(); }

    // The oldest frame kept, no longer kept.
    std::vector<std::uint8_t> TakeOldest()
    {
        std::vector<std::uint8_t> oldest = std::move(m_frames.front());
        m_frames.pop_front();
        return oldest;
    }

private:
    std::size_t m_capacity;
    std::deque<std::vector<std::uint8_t>> m_frames;
};

} // namespace session
