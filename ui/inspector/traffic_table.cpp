/*
 * Holds the rows in a deque with a running total of their content bytes. Append may exceed the
 * bounds; trimming is a separate step that takes rows from the front.
 */
#include "ui/inspector/traffic_table.h"

namespace inspector {

TrafficTable::TrafficTable(std::size_t maxRows, std::size_t maxBytes)
    : m_maxRows(maxRows), m_maxBytes(maxBytes)
{ }

void TrafficTable::Append(std::vector<TrafficRow> rows)
{
    for (TrafficRow &row : rows) {
        m_bytes += row.bytes.size();
        m_rows.push_back(std::move(row));
    }
}

std::size_t TrafficTable::Excess() const
{
    if (m_rows.size() <= m_maxRows && m_bytes <= m_maxBytes)
        return 0;
    std::size_t count = 0;
    std::size_t bytes = m_bytes;
    // Goes on until both totals are at nine tenths. With a bound of 50000 rows, 50001 rows give
    // 5001 to drop, leaving 45000; a single row above the byte bound goes too.
    while (count < m_rows.size()
        && (m_rows.size() - count > m_maxRows - m_maxRows / 10
            || bytes > m_maxBytes - m_maxBytes / 10)) {
        bytes -= m_rows[count].bytes.size();
        ++count;
    }
    return count;
}

void TrafficTable::DropOldest(std::size_t count)
{
    for (std::size_t i = 0; i < count && !m_rows.empty(); ++i) {
        m_bytes -= m_rows.front().bytes.size();
        m_rows.pop_front();
        ++m_dropped;
    }
}

std::size_t TrafficTable::DropExcess()
{
    const std::size_t count = Excess();
    DropOldest(count);
    return count;
}

void TrafficTable::Clear()
{
    m_rows.clear();
    m_bytes = 0;
    m_dropped = 0;
}

} // namespace inspector
