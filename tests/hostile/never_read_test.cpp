// A server that accepts and never reads while the operator sends frame after frame. Sends run on
// the window thread, so once the socket buffers are full a click is held until the send gives up.
// The test finds the click where that starts, measures how long held clicks keep the window, and
// checks that the window comes back every time, stays usable and closes cleanly, also when the
// operator asked to close it while a click was held.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTest>

#include "net/server_connection.h"
#include "protocol/frame.h"
#include "protocol/hex_text.h"
#include "protocol/key_text.h"
#include "res/resource.h"
#include "tests/hostile/hostile_server.h"
#include "tests/hostile/watchdog.h"
#include "tests/hostile/window_driver.h"
#include "tests/platform/dialog/dialog_test_support.h"
#include "tests/platform/dialog/qt_controls.h"
#include "tests/support/loopback_server.h"
#include "ui/main_dialog.h"

using namespace hostile;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// A click that takes this long waited for the server.
constexpr milliseconds kHeld {1000};

// A frame waits out the send timeout at most once: a send that ran out of it part-way gives up the
// rest. A click held half a timeout longer waited twice, or froze.
constexpr milliseconds kFreezeLimit {net::kSendTimeoutMilliseconds * 3 / 2};

// Far more than the socket buffers hold in frames of either size, and the time so many take.
constexpr std::size_t kMostClicks = 400000;
constexpr milliseconds kClickingLimit {300000};

struct FrameRow
{
    const char *name;
    int button;
    std::size_t frameSize;
};

// Rows show by name in test output.
void PrintTo(const FrameRow &row, std::ostream *os)
{
    *os << row.name;
}

class NeverReadingServer : public ::testing::TestWithParam<FrameRow>
{ };

// The frame every click of the row's button sends. For 自定义 that is the longest frame it takes
// (999 hex digits at most, so 499 bytes), with a correct check for the empty key, pasted into the
// frame box so that each click sends it again unchanged.
std::vector<std::uint8_t> PrepareFrame(CBrelvaneDlg &dlg, const FrameRow &row)
{
    if (row.button != IDC_CUSTOM)
        return HeartbeatFrame();
    const std::vector<std::uint8_t> body(row.frameSize - 20, 0x5A);
    const std::vector<std::uint8_t> frame = protocol::BuildFrame(
        0x7E, 0, body.data(), body.size(), protocol::DeriveKeyText(u"").keyText);
    auto *box = static_cast<QPlainTextEdit *>(dialogtest::Control(dlg, IDC_FRAME));
    box->setPlainText(QString::fromStdU16String(protocol::HexDump(frame)));
    return frame;
}

// The socket buffers hold some 4 MB, over 140,000 heartbeats: clicking them all takes seconds in
// an optimised build and minutes under a sanitizer. Short runs put the same frames straight into
// the window's socket, without waiting, until it takes no more; the clicks then start where the
// operator's would block. Returns the number of frames put in.
std::size_t FillWithoutClicking(platform::SOCKET s, const std::vector<std::uint8_t> &frame)
{
    std::size_t frames = 0;
    while (::send(static_cast<int>(s), frame.data(), frame.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
        == static_cast<ssize_t>(frame.size()))
        ++frames;
    return frames;
}

struct Hold
{
    std::size_t quickClicksBefore = 0;
    milliseconds took {0};
};

std::string Describe(const std::vector<Hold> &holds)
{
    std::string text;
    for (const Hold &hold : holds)
        text += "; after " + std::to_string(hold.quickClicksBefore) + " quick clicks one held "
            + std::to_string(hold.took.count()) + " ms";
    return text;
}

TEST_P(NeverReadingServer, HeldClicksComeBackAndTheWindowStaysUsable)
{
    const FrameRow &row = GetParam();
    dialogtest::MessageBoxRecorder boxes;
    HostileServer server({Behaviour::NeverRead});
    auto dlg = std::make_unique<CBrelvaneDlg>();
    ASSERT_TRUE(dlg->Create());
    ConnectWindow(*dlg, server.Port());
    ASSERT_TRUE(dialogtest::WaitUntil([&] { return server.Accepted(); }));
    const std::vector<std::uint8_t> frame = PrepareFrame(*dlg, row);
    ASSERT_EQ(frame.size(), row.frameSize);
    const std::size_t filled = LongRun() ? 0 : FillWithoutClicking(dlg->Socket().load(), frame);

    // Clicks until two have been held. Only a click that never comes back needs the watchdog:
    // resetting the server frees it, and the test fails instead of hanging.
    std::vector<Hold> holds;
    bool froze = false;
    {
        const Watchdog rescue(kClickingLimit, [&server] { server.Stop(); });
        std::size_t quick = 0;
        for (std::size_t clicks = 0; holds.size() < 2 && clicks < kMostClicks; ++clicks) {
            const milliseconds took = TimedClick(*dlg, row.button);
            ASSERT_TRUE(boxes.Shown().empty()) << boxes.Texts().front();
            if (took < kHeld) {
                ++quick;
                continue;
            }
            holds.push_back({quick, took});
            quick = 0;
        }
        froze = rescue.Fired();
    }
    ASSERT_FALSE(froze) << "a click never came back" << Describe(holds);
    ASSERT_EQ(holds.size(), 2u) << "clicks were not held" << Describe(holds);
    for (const Hold &hold : holds)
        EXPECT_LT(hold.took, kFreezeLimit) << "a click froze the window" << Describe(holds);
    const std::size_t unreadAtServer = server.Unread();
    const std::size_t queuedInWindow = NotYetAcknowledged(static_cast<int>(dlg->Socket().load()));
    EXPECT_EQ(dialogtest::Text(*dlg, IDC_FRAME), protocol::HexDump(frame));

    // Between held clicks the window takes typing as ever, and the connection stays up.
    dialogtest::Type(*dlg, IDC_LONLAT, u"113.9,22.5");
    EXPECT_EQ(dialogtest::Text(*dlg, IDC_LONLAT), u"113.9,22.5");
    EXPECT_FALSE(dialogtest::Enabled(*dlg, IDC_CONNECT))
        << "a send that gave up must not end the connection";

    // The operator closes the window while a click is held: it closes once the click is back.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&dlg] { dialogtest::PressKey(*dlg, IDC_HOST, dialogtest::Key::Escape); },
        Qt::QueuedConnection);
    const auto closeAsked = Clock::now();
    milliseconds lastClick {0};
    {
        const Watchdog rescue(kFreezeLimit, [&server] { server.Stop(); });
        lastClick = TimedClick(*dlg, row.button);
        froze = rescue.Fired();
    }
    EXPECT_FALSE(froze) << "the last click never came back";
    EXPECT_TRUE(dialogtest::WaitUntil([&] { return dialogtest::Ended(*dlg); }));
    const auto closed = Clock::now();
    DestroyWindow(dlg);
    EXPECT_TRUE(boxes.Shown().empty());

    Report(std::string(row.name) + " (" + std::to_string(row.frameSize)
        + " bytes): " + std::to_string(filled) + " frames put in without clicking" + Describe(holds)
        + "; then " + std::to_string(unreadAtServer) + " bytes unread at the server and "
        + std::to_string(queuedInWindow) + " queued in the window's socket ("
        + ((unreadAtServer + queuedInWindow) % row.frameSize == 0 ? "whole frames" : "a torn frame")
        + "); a close asked for during a click held " + std::to_string(lastClick.count())
        + " ms took "
        + std::to_string(std::chrono::duration_cast<milliseconds>(closed - closeAsked).count())
        + " ms");
}

INSTANTIATE_TEST_SUITE_P(Frames, NeverReadingServer,
    ::testing::Values(
        FrameRow {"Heartbeat", IDC_HEARTBEAT, 28}, FrameRow {"HandBuilt499Bytes", IDC_CUSTOM, 499}),
    [](const ::testing::TestParamInfo<FrameRow> &info) { return info.param.name; });

} // namespace
