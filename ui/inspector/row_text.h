// How a row reads: the text of each column, as the table shows it and as a copy carries it.
#pragma once

#include <cstddef>

#include <QString>
#include <QStringList>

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
QString ColumnTitle(Column column);

// A column of a row in full: the time as hh:mm:ss.mmm local time, the bytes as hex items on one
// line, a wrong check as 错误 with the value it should have had, a reply's request as the time in
// that request's own row, so the operator finds the pair the round trip comes from.
QString CellText(const TrafficRow &row, Column column);

// The content column as the table shows it: long runs cut after their first maxBytes. The table
// elides each cell's text on every repaint at a cost that grows with its length, so under a flood
// of long runs a short cut keeps the window quick.
inline constexpr std::size_t kShownContentBytes = 48;
inline constexpr std::size_t kToolTipContentBytes = 256;
QString ShownContent(const TrafficRow &row, std::size_t maxBytes);

// The rows as tab-separated text: the column titles, then one line per row.
QString TabSeparated(const QList<const TrafficRow *> &rows);

} // namespace inspector
