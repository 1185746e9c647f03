// Closing the window at any moment of any hostile server's run: right after Connect, while the
// first bytes come, and once the stream is well under way or over. The window ends, is destroyed
// within a bound, and leaves no thread behind and no descriptor but the connection it keeps by
// design (the program ends right after its window closes).
#include <gtest/gtest.h>

#include <tuple>
#include <unistd.h>

#include <QTest>

#include "res/resource.h"
#include "tests/hostile/hostile_server.h"
#include "tests/hostile/process_figures.h"
#include "tests/hostile/window_driver.h"
#include "tests/platform/dialog/dialog_test_support.h"
#include "tests/support/loopback_server.h"
#include "ui/main_dialog.h"

using namespace hostile;
using std::chrono::milliseconds;

namespace {

struct ServerRow
{
    const char *name;
    Script script;
};

// Long enough that every closing moment falls inside the flood or the trickle.
constexpr milliseconds kStreamLength {2000};

const ServerRow kServers[] = {
    {"Flood", {Behaviour::Flood, kStreamLength, 0, 32 * 1024}},
    {"OneByteAtATime", {Behaviour::OneByteAtATime, kStreamLength}},
    {"ResetMidFlood", {Behaviour::ResetMidFlood, milliseconds(150), 0, 32 * 1024}},
    {"CloseAtOnce", {Behaviour::CloseAtOnce}},
    {"NeverRead", {Behaviour::NeverRead}},
    {"NeverAccept", {Behaviour::NeverAccept}},
};

const int kMomentsMs[] = {0, 30, 400};

// Rows show by name in test output.
void PrintTo(const ServerRow &row, std::ostream *os)
{
    *os << row.name;
}

class ClosingTheWindow : public ::testing::TestWithParam<std::tuple<ServerRow, int>>
{ };

// The first window of a process loads fonts and platform pieces it keeps; counting starts after.
void WarmUp()
{
    auto dlg = std::make_unique<CBrelvaneDlg>();
    ASSERT_TRUE(dlg->Create());
    CloseWindow(dlg);
}

TEST_P(ClosingTheWindow, EndsCleanlyAndLeavesNothingBehind)
{
    const auto &[row, momentMs] = GetParam();
    WarmUp();
    dialogtest::MessageBoxRecorder boxes;
    const std::size_t descriptorsBefore = OpenDescriptors();
    const std::size_t threadsBefore = Threads();
    auto server = std::make_unique<HostileServer>(row.script);
    auto dlg = std::make_unique<CBrelvaneDlg>();
    ASSERT_TRUE(dlg->Create());
    ConnectWindow(*dlg, server->Port());
    if (momentMs > 0)
        QTest::qWait(momentMs);
    dialogtest::Click(*dlg, IDC_HEARTBEAT);
    const platform::SOCKET windowSocket = dlg->Socket().load();
    ASSERT_GT(windowSocket, 0);
    EXPECT_TRUE(CloseWindow(dlg));
    EXPECT_TRUE(boxes.Shown().empty());

    // What the program's end would do for the connection the window keeps.
    EXPECT_TRUE(testsupport::IsOpen(static_cast<std::intptr_t>(windowSocket)));
    ::close(static_cast<int>(windowSocket));
    server.reset();
    EXPECT_EQ(Describe(OpenDescriptors(), ThreadsSettlingTo(threadsBefore)),
        Describe(descriptorsBefore, threadsBefore));
}

INSTANTIATE_TEST_SUITE_P(Servers, ClosingTheWindow,
    ::testing::Combine(::testing::ValuesIn(kServers), ::testing::ValuesIn(kMomentsMs)),
    [](const ::testing::TestParamInfo<std::tuple<ServerRow, int>> &info) {
        return std::string(std::get<0>(info.param).name) + "After"
            + std::to_string(std::get<1>(info.param)) + "ms";
    });

} // namespace
