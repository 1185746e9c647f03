// Servers that send too much, too little at a time, or stop mid-stream. While each one runs the
// operator keeps clicking 心跳 and every click is handled and shown; when it is over Connect is
// back and the reply box holds every byte the server sent, in order, in well-formed blocks.
#include <gtest/gtest.h>

#include <QTest>

#include "protocol/hex_text.h"
#include "res/resource.h"
#include "tests/hostile/hostile_server.h"
#include "tests/hostile/reply_text.h"
#include "tests/hostile/window_driver.h"
#include "tests/platform/dialog/dialog_test_support.h"
#include "ui/main_dialog.h"

using namespace hostile;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Small enough that a short run's flood leaves the window about a second behind. Long runs keep
// the system's own, which grows to 4 MB: the worker's 100 KB/s takes some 40 s to show that.
constexpr int kShortRunSendBuffer = 32 * 1024;

// Beyond the run itself: the backlog still in the sockets when the server stops sending.
constexpr milliseconds kCatchUpLimit {300000};

constexpr milliseconds kBetweenClicks {50};

struct ReplyCase
{
    const char *name;
    Script script;
    // false: the reset cut the stream, so the box holds a prefix of it, at least the part the
    // window's stack had acknowledged
    bool everyByteArrives;
    // the server reads until the window closes, so every heartbeat reaches it
    bool readsThroughout;
};

std::vector<ReplyCase> ReplyCases()
{
    const milliseconds run = RunLength();
    const int floodBuffer = LongRun() ? 0 : kShortRunSendBuffer;
    return {
        {"Flood", {Behaviour::Flood, run, 0, floodBuffer}, true, true},
        {"OneByteAtATime", {Behaviour::OneByteAtATime, run}, true, true},
        {"ResetAfterBytes", {Behaviour::ResetAfterBytes, {}, 2500}, true, false},
        {"ResetMidFlood", {Behaviour::ResetMidFlood, run, 0, floodBuffer}, false, false},
        {"CloseAtOnce", {Behaviour::CloseAtOnce}, true, false},
        {"ResetAtOnce", {Behaviour::ResetAtOnce}, true, false},
    };
}

// Rows show by name in test output.
void PrintTo(const ReplyCase &row, std::ostream *os)
{
    *os << row.name;
}

class HostileReplies : public ::testing::TestWithParam<ReplyCase>
{ };

TEST_P(HostileReplies, WindowKeepsWorkingAndShowsEveryByteInOrder)
{
    const ReplyCase &c = GetParam();
    const std::vector<std::uint8_t> heartbeat = HeartbeatFrame();
    const std::u16string heartbeatText = protocol::HexDump(heartbeat);
    dialogtest::MessageBoxRecorder boxes;
    HostileServer server(c.script);
    auto dlg = std::make_unique<CBrelvaneDlg>();
    ASSERT_TRUE(dlg->Create());
    ConnectWindow(*dlg, server.Port());
    ASSERT_TRUE(dialogtest::WaitUntil([&] { return server.Accepted(); }));

    const auto start = Clock::now();
    const auto deadline = start + c.script.duration + kCatchUpLimit;
    std::size_t clicks = 0;
    milliseconds slowestClick {0};
    Clock::time_point finishedAt {};
    // The operator goes on working while the server misbehaves.
    do {
        slowestClick = std::max(slowestClick, TimedClick(*dlg, IDC_HEARTBEAT));
        ++clicks;
        ASSERT_EQ(dialogtest::Text(*dlg, IDC_FRAME), heartbeatText) << "click " << clicks;
        QTest::qWait(static_cast<int>(kBetweenClicks.count()));
        if (finishedAt == Clock::time_point {} && server.Finished())
            finishedAt = Clock::now();
    } while (
        !(server.Finished() && dialogtest::Enabled(*dlg, IDC_CONNECT)) && Clock::now() < deadline);
    ASSERT_TRUE(server.Finished());
    ASSERT_TRUE(dialogtest::Enabled(*dlg, IDC_CONNECT))
        << "Connect is still disabled after the server ended";
    const auto connectBackAt = Clock::now();

    // Connect comes back only after the worker's last block, so the box is complete now.
    const ReplyBlocks reply = ReadReplyBox(dialogtest::Text(*dlg, IDC_REPLY));
    ASSERT_EQ(reply.error, "");
    const std::vector<std::uint8_t> shown = Joined(reply);
    const std::vector<std::uint8_t> sent = server.Sent();
    EXPECT_EQ(Mismatch(shown, sent, !c.everyByteArrives), "");
    if (!c.everyByteArrives) {
        EXPECT_GE(shown.size(), server.AcknowledgedAtReset());
    }

    // Every heartbeat that reached the server arrived whole and in order.
    if (c.readsThroughout) {
        EXPECT_TRUE(dialogtest::WaitUntil(
            [&] { return server.Received().size() >= clicks * heartbeat.size(); }));
    }
    const std::vector<std::uint8_t> received = server.Received();
    ASSERT_EQ(received.size() % heartbeat.size(), 0u);
    const std::size_t delivered = received.size() / heartbeat.size();
    for (std::size_t i = 0; i < delivered; ++i)
        ASSERT_TRUE(std::equal(heartbeat.begin(), heartbeat.end(),
            received.begin() + static_cast<std::ptrdiff_t>(i * heartbeat.size())))
            << "heartbeat " << i;
    EXPECT_LE(delivered, clicks);
    if (c.readsThroughout) {
        EXPECT_EQ(delivered, clicks);
    }
    EXPECT_TRUE(boxes.Shown().empty());

    const auto ms = [](Clock::duration d) {
        return std::to_string(std::chrono::duration_cast<milliseconds>(d).count()) + " ms";
    };
    Report(std::string(c.name) + ": server sent " + std::to_string(sent.size())
        + " bytes, reply box shows " + std::to_string(shown.size()) + " in "
        + std::to_string(reply.blocks.size()) + " blocks; acknowledged at reset "
        + std::to_string(server.AcknowledgedAtReset()) + "; " + std::to_string(clicks)
        + " heartbeats clicked, " + std::to_string(delivered)
        + " reached the server, slowest click " + std::to_string(slowestClick.count())
        + " ms; Connect back "
        + ms(connectBackAt - (finishedAt == Clock::time_point {} ? connectBackAt : finishedAt))
        + " after the server ended, " + ms(connectBackAt - start) + " after connecting");

    EXPECT_TRUE(CloseWindow(dlg));
}

INSTANTIATE_TEST_SUITE_P(Servers, HostileReplies, ::testing::ValuesIn(ReplyCases()),
    [](const ::testing::TestParamInfo<ReplyCase> &info) { return info.param.name; });

} // namespace
