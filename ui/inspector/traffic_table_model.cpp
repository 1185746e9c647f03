#include "ui/inspector/traffic_table_model.h"

#include <algorithm>
#include <set>

#include <QBrush>
#include <QColor>

#include "ui/inspector/row_text.h"

namespace inspector {

namespace {

const QColor kWrongCheckBackground(255, 205, 205);
const QColor kUnrecognisedBackground(255, 236, 179);

} // namespace

TrafficTableModel::TrafficTableModel(std::size_t maxRows, std::size_t maxBytes, QObject *parent)
    : QAbstractTableModel(parent), m_maxRows(maxRows), m_maxBytes(maxBytes)
{ }

int TrafficTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TrafficTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TrafficTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TrafficRow &row = Row(index.row());
    const auto column = static_cast<Column>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return column == Column::Content ? ShownContent(row, kShownContentBytes)
                                         : CellText(row, column);
    case Qt::ToolTipRole:
        return column == Column::Content ? ShownContent(row, kToolTipContentBytes) : QVariant();
    case Qt::BackgroundRole:
        if (!row.frame)
            return QBrush(kUnrecognisedBackground);
        if (row.check == RowCheck::Wrong)
            return QBrush(kWrongCheckBackground);
        return {};
    case Qt::TextAlignmentRole:
        if (column == Column::Length || column == Column::RoundTrip)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant TrafficTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < kColumnCount)
        return ColumnTitle(static_cast<Column>(section));
    return QAbstractTableModel::headerData(section, orientation, role);
}

void TrafficTableModel::Append(std::vector<TrafficRow> rows)
{
    if (rows.empty())
        return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    for (TrafficRow &row : rows) {
        m_bytes += row.bytes.size();
        m_rows.push_back(std::move(row));
    }
    endInsertRows();
    Trim();
}

void TrafficTableModel::Clear()
{
    beginResetModel();
    m_rows.clear();
    m_bytes = 0;
    m_dropped = 0;
    endResetModel();
}

void TrafficTableModel::Trim()
{
    if (m_rows.size() <= m_maxRows && m_bytes <= m_maxBytes)
        return;
    // Down to nine tenths of each bound.
    std::size_t count = 0;
    std::size_t bytes = m_bytes;
    while (count < m_rows.size()
        && (m_rows.size() - count > m_maxRows - m_maxRows / 10
            || bytes > m_maxBytes - m_maxBytes / 10)) {
        bytes -= m_rows[count].bytes.size();
        ++count;
    }
    if (count == 0)
        return;
    beginRemoveRows({}, 0, static_cast<int>(count) - 1);
    m_rows.erase(m_rows.begin(), m_rows.begin() + static_cast<std::ptrdiff_t>(count));
    m_bytes = bytes;
    m_dropped += count;
    endRemoveRows();
}

QString TrafficTableModel::CopyText(const QModelIndexList &indexes) const
{
    std::set<int> rowNumbers;
    for (const QModelIndex &index : indexes) {
        if (index.isValid() && index.model() == this)
            rowNumbers.insert(index.row());
    }
    QList<const TrafficRow *> rows;
    for (int r : rowNumbers)
        rows << &Row(r);
    return TabSeparated(rows);
}

} // namespace inspector
