// The inspector's table: the rows in the order they passed, appended a batch at a time. A flood
// must not make the window hold memory without end, so past kMaxRows (or kMaxRowBytes of content)
// the oldest rows go, a tenth at a time so that trimming is rare.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include <QAbstractTableModel>
#include <QModelIndexList>

#include "ui/inspector/traffic_rows.h"

namespace inspector {

inline constexpr std::size_t kMaxRows = 50000;
inline constexpr std::size_t kMaxRowBytes = std::size_t {16} * 1024 * 1024;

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

    const TrafficRow &Row(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    // Rows dropped to stay within the bounds since the last Clear.
    std::size_t Dropped() const { return m_dropped; }

    // The rows of these indexes, each once, in table order, as tab-separated text with titles.
    QString CopyText(const QModelIndexList &indexes) const;

private:
    void Trim();

    std::size_t m_maxRows;
    std::size_t m_maxBytes;
    std::deque<TrafficRow> m_rows;
    std::size_t m_bytes = 0;
    std::size_t m_dropped = 0;
};

} // namespace inspector
