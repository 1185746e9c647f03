// How a row reads: the text of each column, as the table shows it and as a copy carries it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/inspector/traffic_rows.h"

namespace inspector {

enum class Column
{
    Time,
    Direction,
    Type,
    Length,
    Param,
    Check,
    Request,
    RoundTrip,
    Content,
    Count
};

inline constexpr int kColumnCount = static_cast<int>(Column::Count);

// The heading of a column: 时间, 方向, 类型, 长度, 参数, 校验, 请求, 往返, 内容.
std::u16string ColumnTitle(Column column);

// A column of a row in full: the time as hh:mm:ss.mmm local time, the bytes as hex items on one
// line, a wrong check as 错误 with the value it should have had, a reply's request as the time in
// that request's own row, so the operator finds the pair the round trip comes from.
std::u16string CellText(const TrafficRow &row, Column column);

// The content column as the table shows it: long runs cut after their first maxBytes. The table
// elides each cell's text on every repaint at a cost that grows with its length, so under a flood
// of long runs a short cut keeps the window quick.
inline constexpr std::size_t kShownContentBytes = 48;
inline constexpr std::size_t kToolTipContentBytes = 256;
std::u16string ShownContent(const TrafficRow &row, std::size_t maxBytes);

// The rows as tab-separated text: the column titles, then one line per row.
std::u16string TabSeparated(const std::vector<const TrafficRow *> &rows);

// The columns of numbers read from the right.
bool RightAligned(Column column);
// The columns' widths in pixels when the window opens.
inline constexpr int kColumnWidths[kColumnCount] = {96, 40, 56, 56, 80, 150, 96, 56, 600};

// The background of a row that wants the operator's eye: bytes that are no frame, a wrong check.
struct RowColour
{
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};
std::optional<RowColour> RowBackground(const TrafficRow &row);

} // namespace inspector
