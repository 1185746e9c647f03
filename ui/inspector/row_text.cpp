#include "ui/inspector/row_text.h"

#include <charconv>
#include <ctime>

#include "protocol/frame_decode.h"
#include "protocol/hex_text.h"
#include "res/resource.h"
#include "res/string_table.h"

namespace inspector {

namespace {

std::u16string Ascii(std::string_view text)
{
    return {text.begin(), text.end()};
}

// The message types' names are UTF-8.
std::u16string FromUtf8(std::string_view text)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead
            : length == 2        ? lead & 0x1Fu
            : length == 3        ? lead & 0x0Fu
                                 : lead & 0x07u;
        for (int k = 1; k < length && i + static_cast<std::size_t>(k) < text.size(); ++k)
            c = (c << 6)
                | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3Fu);
        i += static_cast<std::size_t>(length);
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::u16string HexItems(const std::vector<std::uint8_t> &bytes, std::size_t count)
{
    std::u16string text;
    text.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += u' ';
        text += static_cast<char16_t>(protocol::UpperHexDigit(bytes[i] >> 4));
        text += static_cast<char16_t>(protocol::UpperHexDigit(bytes[i] & 0x0Fu));
    }
    return text;
}

std::u16string Hex8(std::uint32_t value)
{
    std::u16string text(8, u'0');
    for (int i = 7; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)]
            = static_cast<char16_t>(protocol::UpperHexDigit(value & 0x0Fu));
    return text;
}

std::u16string TwoDigits(int value, int width = 2)
{
    std::u16string text(static_cast<std::size_t>(width), u'0');
    for (int i = width - 1; i >= 0; --i, value /= 10)
        text[static_cast<std::size_t>(i)] = static_cast<char16_t>(u'0' + value % 10);
    return text;
}

// hh:mm:ss.mmm in local time.
std::u16string TimeText(net::TrafficClock::time_point at)
{
    const auto milliseconds
        = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    auto seconds = static_cast<std::time_t>(milliseconds / 1000);
    auto fraction = static_cast<int>(milliseconds % 1000);
    if (fraction < 0) {
        fraction += 1000;
        --seconds;
    }
    std::tm local {};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    return TwoDigits(local.tm_hour) + u':' + TwoDigits(local.tm_min) + u':'
        + TwoDigits(local.tm_sec) + u'.' + TwoDigits(fraction, 3);
}

// Milliseconds with one decimal, a point whatever the locale.
std::u16string Milliseconds(std::chrono::microseconds duration)
{
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits,
        static_cast<double>(duration.count()) / 1000.0, std::chars_format::fixed, 1);
    return Ascii(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

std::u16string CheckText(const TrafficRow &row)
{
    switch (row.check) {
    case RowCheck::Right:
        return u"正确";
    case RowCheck::Wrong:
        return u"错误，应为 " + Hex8(row.expectedCheck);
    case RowCheck::NotVerified:
        break;
    }
    return {};
}

} // namespace

std::u16string ColumnTitle(Column column)
{
    static constexpr int kTitles[kColumnCount] = {IDS_INSPECTOR_COLUMN_TIME,
        IDS_INSPECTOR_COLUMN_DIRECTION, IDS_INSPECTOR_COLUMN_TYPE, IDS_INSPECTOR_COLUMN_LENGTH,
        IDS_INSPECTOR_COLUMN_PARAM, IDS_INSPECTOR_COLUMN_CHECK, IDS_INSPECTOR_COLUMN_REQUEST,
        IDS_INSPECTOR_COLUMN_ROUND_TRIP, IDS_INSPECTOR_COLUMN_CONTENT};
    return std::u16string(res::LoadString(kTitles[static_cast<int>(column)]));
}

std::u16string CellText(const TrafficRow &row, Column column)
{
    switch (column) {
    case Column::Time:
        return TimeText(row.at);
    case Column::Direction:
        return row.direction == RowDirection::Sent ? u"发送" : u"接收";
    case Column::Type:
        return row.frame ? FromUtf8(protocol::MessageTypeName(row.msgType)) : u"未识别";
    case Column::Length:
        return Ascii(std::to_string(row.bytes.size()));
    case Column::Param:
        return row.frame ? Hex8(row.param) : std::u16string();
    case Column::Check:
        return row.frame ? CheckText(row) : std::u16string();
    case Column::Request:
        return row.requestAt ? TimeText(*row.requestAt) : std::u16string();
    case Column::RoundTrip:
        return row.roundTrip ? Milliseconds(*row.roundTrip) : std::u16string();
    case Column::Content:
        return HexItems(row.bytes, row.bytes.size());
    case Column::Count:
        break;
    }
    return {};
}

std::u16string ShownContent(const TrafficRow &row, std::size_t maxBytes)
{
    if (row.bytes.size() <= maxBytes)
        return HexItems(row.bytes, row.bytes.size());
    return HexItems(row.bytes, maxBytes) + u" …";
}

std::u16string TabSeparated(const std::vector<const TrafficRow *> &rows)
{
    std::u16string text;
    for (int c = 0; c < kColumnCount; ++c) {
        if (c > 0)
            text += u'\t';
        text += ColumnTitle(static_cast<Column>(c));
    }
    text += u'\n';
    for (const TrafficRow *row : rows) {
        for (int c = 0; c < kColumnCount; ++c) {
            if (c > 0)
                text += u'\t';
            text += CellText(*row, static_cast<Column>(c));
        }
        text += u'\n';
    }
    return text;
}

bool RightAligned(Column column)
{
    return column == Column::Length || column == Column::RoundTrip;
}

std::optional<RowColour> RowBackground(const TrafficRow &row)
{
    if (!row.frame)
        return RowColour {255, 236, 179};
    if (row.check == RowCheck::Wrong)
        return RowColour {255, 205, 205};
    return std::nullopt;
}

} // namespace inspector
