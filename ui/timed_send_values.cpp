// Interval reading and the status line of 定时发送.
#include "ui/timed_send_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace timedsend {
namespace {

// Covers U+3000, the full-width space of Chinese input, besides the ASCII space and tab.
// ReadInterval trims only these, so another blank character counts as a wrong one and the text is
// refused.
bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\u3000';
}

std::u16string Number(unsigned long long value)
{
    // A 64-bit value has at most 20 decimal digits, so to_chars cannot run out of room here.
    char text[24];
    const char *end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::u16string(static_cast<const char *>(text), end);
}

// One decimal, rounded up so that "0.0" never shows while something is still to come.
std::u16string Tenths(double seconds)
{
    // Rounding up turns 0.01 s into 1 tenth, shown as "0.1"; a time already past is negative and
    // is held at "0.0".
    const auto tenths = static_cast<unsigned long long>(std::ceil(std::max(seconds, 0.0) * 10));
    return Number(tenths / 10) + u"." + Number(tenths % 10);
}

} // namespace

IntervalReading ReadInterval(std::u16string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return {};

    // More digits than this cannot be within the bounds, nor change the rounded milliseconds.
    constexpr std::size_t kMostDigits = 15;
    double whole = 0;
    double fraction = 0;
    double scale = 1;
    bool point = false;
    std::size_t digits = 0;
    for (const char16_t c : text) {
        // A second point fails this test and ends in the refusal below, as a sign or an exponent
        // does.
        if (c == u'.' && !point) {
            point = true;
        } else if (c >= u'0' && c <= u'9') {
            if (++digits > kMostDigits)
                return {std::nullopt, true};
            if (point) {
                // scale is the weight of the current decimal place: "2.75" adds 7 × 0.1, then 5 ×
                // 0.01.
                scale /= 10;
                fraction += (c - u'0') * scale;
            } else {
                whole = whole * 10 + (c - u'0');
            }
        } else {
            return {std::nullopt, true};
        }
    }
    // A lone "." gets through the loop without a digit.
    if (digits == 0)
        return {std::nullopt, true};
    // "0.0996" gives 99.6, rounds to 100 and is accepted; "0.0994" rounds to 99 and is refused.
    // The bounds also make the cast below fit.
    const double milliseconds = std::round((whole + fraction) * 1000);
    if (milliseconds < kLeastIntervalMilliseconds || milliseconds > kMostIntervalMilliseconds)
        return {std::nullopt, true};
    return {static_cast<unsigned>(milliseconds), false};
}

std::u16string StatusText(const RunStatus &status)
{
    std::u16string text;
    switch (status.state) {
    case RunState::NotStarted:
        text = u"未开始";
        break;
    case RunState::Running:
        text = u"运行中";
        break;
    case RunState::WaitingToReconnect:
        text = u"连接已断开，等待重连";
        break;
    case RunState::Stopped:
        text = u"已停止";
        if (!status.stopReason.empty())
            text += u"：" + std::u16string(status.stopReason);
        break;
    }
    text += u" · 已发送 " + Number(status.framesSent) + u" 帧";
    if (status.secondsToNext) {
        text += status.state == RunState::WaitingToReconnect ? u" · 下次重连 " : u" · 下次发送 ";
        text += Tenths(*status.secondsToNext) + u" 秒后";
    }
    text += u"\r\n";
    // Before the first point is sent this reads 0 of the total.
    if (status.routePoints > 0) {
        text += u"路线第 " + Number(status.routePoint) + u"/" + Number(status.routePoints)
            + u" 点 · ";
    }
    text += u"重连 " + Number(status.reconnects) + u" 次";
    return text;
}

} // namespace timedsend
