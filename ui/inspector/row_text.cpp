#include "ui/inspector/row_text.h"

#include <QDateTime>

#include "protocol/frame_decode.h"
#include "protocol/hex_text.h"
#include "res/resource.h"
#include "res/string_table.h"

namespace inspector {

namespace {

QString HexItems(const std::vector<std::uint8_t> &bytes, std::size_t count)
{
    QString text;
    text.reserve(static_cast<qsizetype>(count) * 3);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += QLatin1Char(' ');
        text += QLatin1Char(protocol::UpperHexDigit(bytes[i] >> 4));
        text += QLatin1Char(protocol::UpperHexDigit(bytes[i] & 0x0Fu));
    }
    return text;
}

QString Hex8(std::uint32_t value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

QString TimeText(net::TrafficClock::time_point at)
{
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count())
        .toString(QStringLiteral("hh:mm:ss.zzz"));
}

QString CheckText(const TrafficRow &row)
{
    switch (row.check) {
    case RowCheck::Right:
        return QStringLiteral("正确");
    case RowCheck::Wrong:
        return QStringLiteral("错误，应为 ") + Hex8(row.expectedCheck);
    case RowCheck::NotVerified:
        break;
    }
    return {};
}

} // namespace

QString ColumnTitle(Column column)
{
    static constexpr int kTitles[kColumnCount] = {IDS_INSPECTOR_COLUMN_TIME,
        IDS_INSPECTOR_COLUMN_DIRECTION, IDS_INSPECTOR_COLUMN_TYPE, IDS_INSPECTOR_COLUMN_LENGTH,
        IDS_INSPECTOR_COLUMN_PARAM, IDS_INSPECTOR_COLUMN_CHECK, IDS_INSPECTOR_COLUMN_REQUEST,
        IDS_INSPECTOR_COLUMN_ROUND_TRIP, IDS_INSPECTOR_COLUMN_CONTENT};
    const std::u16string_view title = res::LoadString(kTitles[static_cast<int>(column)]);
    return QString::fromUtf16(title.data(), static_cast<qsizetype>(title.size()));
}

QString CellText(const TrafficRow &row, Column column)
{
    switch (column) {
    case Column::Time:
        return TimeText(row.at);
    case Column::Direction:
        return row.direction == RowDirection::Sent ? QStringLiteral("发送")
                                                   : QStringLiteral("接收");
    case Column::Type:
        return row.frame ? QString::fromStdString(protocol::MessageTypeName(row.msgType))
                         : QStringLiteral("未识别");
    case Column::Length:
        return QString::number(row.bytes.size());
    case Column::Param:
        return row.frame ? Hex8(row.param) : QString();
    case Column::Check:
        return row.frame ? CheckText(row) : QString();
    case Column::Request:
        return row.requestAt ? TimeText(*row.requestAt) : QString();
    case Column::RoundTrip:
        return row.roundTrip
            ? QString::number(static_cast<double>(row.roundTrip->count()) / 1000.0, 'f', 1)
            : QString();
    case Column::Content:
        return HexItems(row.bytes, row.bytes.size());
    case Column::Count:
        break;
    }
    return {};
}

QString ShownContent(const TrafficRow &row, std::size_t maxBytes)
{
    if (row.bytes.size() <= maxBytes)
        return HexItems(row.bytes, row.bytes.size());
    return HexItems(row.bytes, maxBytes) + QStringLiteral(" …");
}

QString TabSeparated(const QList<const TrafficRow *> &rows)
{
    QStringList lines;
    QStringList fields;
    for (int c = 0; c < kColumnCount; ++c)
        fields << ColumnTitle(static_cast<Column>(c));
    lines << fields.join(QLatin1Char('\t'));
    for (const TrafficRow *row : rows) {
        fields.clear();
        for (int c = 0; c < kColumnCount; ++c)
            fields << CellText(*row, static_cast<Column>(c));
        lines << fields.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace inspector
