// The inspector's rows as both windows hold them: in the order they passed, appended a batch at a
// time. A flood must not make the window hold memory without end, so past kMaxRows (or kMaxRowBytes
// of content) the oldest rows go, a tenth at a time so that trimming is rare.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "ui/inspector/traffic_rows.h"

namespace inspector {

inline constexpr std::size_t kMaxRows = 50000;
inline constexpr std::size_t kMaxRowBytes = std::size_t {16} * 1024 * 1024;

class TrafficTable
{
public:
    explicit TrafficTable(std::size_t maxRows = kMaxRows, std::size_t maxBytes = kMaxRowBytes);

    std::size_t Size() const { return m_rows.size(); }
    const TrafficRow &Row(std::size_t row) const { return m_rows[row]; }

    // Adds the batch at the end, over the bounds for as long as DropExcess is not called, so a view
    // can be told of the insertion and of the trimming one after the other.
    void Append(std::vector<TrafficRow> rows);
    // How many of the oldest rows must go to be back within the bounds: none while within them,
    // otherwise enough to be down to nine tenths of each.
    std::size_t Excess() const;
    void DropOldest(std::size_t count);
    // Both at once; returns how many went.
    std::size_t DropExcess();
    void Clear();

    // Rows dropped to stay within the bounds since the last Clear.
    std::size_t Dropped() const { return m_dropped; }

private:
    std::size_t m_maxRows;
    std::size_t m_maxBytes;
    std::deque<TrafficRow> m_rows;
    std::size_t m_bytes = 0;
    std::size_t m_dropped = 0;
};

} // namespace inspector
