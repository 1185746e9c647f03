// 定时发送's interval boxes and status line, as tables.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/platform/dialog/dialog_test_support.h"
#include "ui/timed_send_values.h"

using dialogtest::Utf8;
using timedsend::ReadInterval;

// Feeds typed interval texts to ReadInterval and run statuses to StatusText, and compares the
// results with fixed tables, without creating a dialog. Each test walks its own local table, and
// no row depends on another. The checks are EXPECTs under a SCOPED_TRACE, so a failing row is
// named by its text and the later rows still run.
TEST(TimedSendValues, IntervalsAreSecondsWithDecimalsWithinTheBoundsOrBlank)
{
    struct Case
    {
        std::u16string text;
        // Empty both for a blank box and for a refused text; only the refused flag tells the two
        // apart.
        std::optional<unsigned> milliseconds;
        bool refused;
    };
    // The accepted range is 0.1 to 86400 seconds, judged after rounding: 0.0996 is 99.6 ms,
    // becomes 100 and passes, while 0.09 gives 90 and 86400.001 gives 86400001, one past the top.
    const Case cases[] = {
        {u"", std::nullopt, false},
        {u"   ", std::nullopt, false},
        {u"\u3000", std::nullopt,
            false}, // an ideographic space, as a Chinese input method types it
        {u"30", 30000, false},
        {u" 30 ", 30000, false},
        {u"0.2", 200, false},
        {u".5", 500, false},
        {u"1.", 1000, false},
        {u"0.1", 100, false},
        {u"0.1004", 100, false},
        {u"0.0996", 100, false}, // rounded to a millisecond first
        {u"86400", 86400000, false},
        {u"007", 7000, false},
        {u"0", std::nullopt, true},
        {u"0.09", std::nullopt, true},
        {u"86400.001", std::nullopt, true},
        {u"99999999999999999999", std::nullopt, true},
        {u"-1", std::nullopt, true},
        {u"+1", std::nullopt, true},
        {u"1e3", std::nullopt, true},
        {u"1,5", std::nullopt, true},
        {u"1.2.3", std::nullopt, true},
        {u".", std::nullopt, true},
        {u"1 2", std::nullopt, true},
        {u"\uFF11", std::nullopt, true}, // a full-width digit
        {u"3s", std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Utf8(c.text));
        const timedsend::IntervalReading reading = ReadInterval(c.text);
        EXPECT_EQ(reading.milliseconds, c.milliseconds);
        EXPECT_EQ(reading.refused, c.refused);
    }
}

TEST(TimedSendValues, TheStatusLineSaysStateFramesNextSendRoutePointAndReconnects)
{
    using timedsend::RunState;
    struct Case
    {
        timedsend::RunStatus status;
        std::u16string text;
    };
    // Seconds left round up to a tenth: 1.23 shows as 1.3 and 0.41 as 0.5. A wait of 0.0 is still
    // shown, whereas nullopt drops that part. The route part depends on the total, not the
    // position, so 0/3 appears but 0 of 0 does not.
    const Case cases[] = {
        {{}, u"未开始 · 已发送 0 帧\r\n重连 0 次"},
        {{RunState::Running, {}, 12, 1.23, 5, 120, 1},
            u"运行中 · 已发送 12 帧 · 下次发送 1.3 秒后\r\n路线第 5/120 点 · 重连 1 次"},
        {{RunState::Running, {}, 1, 0.0, 0, 0, 0},
            u"运行中 · 已发送 1 帧 · 下次发送 0.0 秒后\r\n重连 0 次"},
        {{RunState::WaitingToReconnect, {}, 7, 0.41, 0, 3, 2},
            u"连接已断开，等待重连 · 已发送 7 帧 · 下次重连 0.5 秒后\r\n路线第 0/3 点 · 重连 2 次"},
        {{RunState::Stopped, u"连接已断开", 3, std::nullopt, 0, 0, 0},
            u"已停止：连接已断开 · 已发送 3 帧\r\n重连 0 次"},
        {{RunState::Stopped, {}, 3, std::nullopt, 3, 3, 0},
            u"已停止 · 已发送 3 帧\r\n路线第 3/3 点 · 重连 0 次"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Utf8(c.text));
        // Compared as UTF-8 so that a mismatch prints as readable text.
        EXPECT_EQ(Utf8(timedsend::StatusText(c.status)), Utf8(c.text));
    }
}
