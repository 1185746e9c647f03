/*
 * Presents the row table to Qt's views. Reads turn a cell's row and column into text, colour or
 * alignment on request, with no text stored here. Changes go through Append and Clear, which wrap
 * each change of the table in the begin and end calls that keep views and their selections in
 * step.
 */
#include "ui/inspector/traffic_table_model.h"

#include <algorithm>
#include <set>

#include <QBrush>
#include <QColor>

#include "platform/dialog/qt/window_text.h"
#include "ui/inspector/row_text.h"

namespace inspector {

namespace {

QString Text(const std::u16string &text)
{
    return platform::ToQString(text);
}

} // namespace

TrafficTableModel::TrafficTableModel(std::size_t maxRows, std::size_t maxBytes, QObject *parent)
    : QAbstractTableModel(parent), m_table(maxRows, maxBytes)
{ }

int TrafficTableModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so any valid parent gets zero, as Qt expects of a flat model.
    return parent.isValid() ? 0 : static_cast<int>(m_table.Size());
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
        // The cell and the tool tip show the same content under different length limits.
        return Text(column == Column::Content ? ShownContent(row, kShownContentBytes)
                                              : CellText(row, column));
    case Qt::ToolTipRole:
        return column == Column::Content ? Text(ShownContent(row, kToolTipContentBytes))
                                         : QVariant();
    case Qt::BackgroundRole:
        if (const std::optional<RowColour> colour = RowBackground(row))
            return QBrush(QColor(colour->red, colour->green, colour->blue));
        return {};
    case Qt::TextAlignmentRole:
        if (RightAligned(column))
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
        return Text(ColumnTitle(static_cast<Column>(section)));
    return QAbstractTableModel::headerData(section, orientation, role);
}

void TrafficTableModel::Append(std::vector<TrafficRow> rows)
{
    if (rows.empty())
        return;
    const int first = rowCount();
    // Qt takes an inclusive range: 5 rows added to 100 are announced as 100 to 104.
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    m_table.Append(std::move(rows));
    endInsertRows();
    // Trimming is announced as a removal of its own after the insertion has ended, since Qt does
    // not allow the two to overlap. The row numbers must match the table at each step.
    if (const std::size_t count = m_table.Excess()) {
        beginRemoveRows({}, 0, static_cast<int>(count) - 1);
        m_table.DropOldest(count);
        endRemoveRows();
    }
}

void TrafficTableModel::Clear()
{
    beginResetModel();
    m_table.Clear();
    endResetModel();
}

QString TrafficTableModel::CopyText(const QModelIndexList &indexes) const
{
    // A selected row comes with an index for each of its columns; the set keeps one of each and
    // sorts them into table order.
    std::set<int> rowNumbers;
    for (const QModelIndex &index : indexes) {
        if (index.isValid() && index.model() == this)
            rowNumbers.insert(index.row());
    }
    std::vector<const TrafficRow *> rows;
    rows.reserve(rowNumbers.size());
    for (int r : rowNumbers)
        rows.push_back(&Row(r));
    return Text(TabSeparated(rows));
}

} // namespace inspector
