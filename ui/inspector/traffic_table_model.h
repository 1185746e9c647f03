// The inspector's table as Qt's view reads it: the shared rows (traffic_table.h) behind Qt's model,
// which tells the view of each batch and of each trimming.
#pragma once

#include <cstddef>
#include <vector>

#include <QAbstractTableModel>
#include <QModelIndexList>

#include "ui/inspector/traffic_table.h"

namespace inspector {

class TrafficTableModel : public QAbstractTableModel
{
public:
    explicit TrafficTableModel(std::size_t maxRows = kMaxRows, std::size_t maxBytes = kMaxRowBytes,
        QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // One batch in one insertion.
    void Append(std::vector<TrafficRow> rows);
    void Clear();

    const TrafficRow &Row(int row) const { return m_table.Row(static_cast<std::size_t>(row)); }
    // Rows dropped to stay within the bounds since the last Clear.
    std::size_t Dropped() const { return m_table.Dropped(); }

    // The rows of these indexes, each once, in table order, as tab-separated text with titles.
    QString CopyText(const QModelIndexList &indexes) const;

private:
    TrafficTable m_table;
};

} // namespace inspector
