// A server that listens and never accepts. The system completes the connection into the listener's
// backlog, so Connect succeeds and frames go into the waiting connection's buffer; when the
// listener goes the system resets that connection and Connect comes back. With the backlog already
// full the connect itself is held until the system gives up on it (by hand only: minutes).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTest>

#include "net/server_connection.h"
#include "protocol/hex_text.h"
#include "res/resource.h"
#include "tests/hostile/hostile_server.h"
#include "tests/hostile/watchdog.h"
#include "tests/hostile/window_driver.h"
#include "tests/platform/dialog/dialog_test_support.h"
#include "ui/main_dialog.h"

using namespace hostile;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

std::string Utf8(std::u16string_view text)
{
    return dialogtest::Utf8(text);
}

// The listener stays open until Stop(), so the window holds an established connection that no
// program on the other side has taken up. The test checks that this looks like a quiet server, and
// that the listener's end looks like a lost connection without a message box.
TEST(NeverAcceptingServer, ConnectSucceedsFramesWaitAndTheListenersEndGivesConnectBack)
{
    dialogtest::MessageBoxRecorder boxes;
    HostileServer server({Behaviour::NeverAccept});
    auto dlg = std::make_unique<CBrelvaneDlg>();
    ASSERT_TRUE(dlg->Create());
    // The clock runs around ConnectWindow alone; the time goes into the report and has no limit of
    // its own.
    const milliseconds connectTook = [&] {
        const auto start = Clock::now();
        ConnectWindow(*dlg, server.Port());
        return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    }();
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_FALSE(dialogtest::Enabled(*dlg, IDC_CONNECT));

    const std::u16string heartbeatText = protocol::HexDump(HeartbeatFrame());
    milliseconds slowestClick {0};
    // Twenty heartbeats of 28 bytes are 560 bytes, far below what the socket buffers hold, so no
    // click should have to wait for room. The frame box must show the same dump after every click.
    for (int i = 0; i < 20; ++i) {
        slowestClick = std::max(slowestClick, TimedClick(*dlg, IDC_HEARTBEAT));
        EXPECT_EQ(dialogtest::Text(*dlg, IDC_FRAME), heartbeatText);
    }
    // Leaves the event loop time to handle a reply or a disconnect, so the empty reply box and the
    // disabled Connect below are not just checked too early.
    QTest::qWait(200);
    EXPECT_EQ(dialogtest::Text(*dlg, IDC_REPLY), u"");
    EXPECT_FALSE(dialogtest::Enabled(*dlg, IDC_CONNECT));

    // Stop() joins the server's thread and then closes the listener, and that close makes the
    // system reset the waiting connection. The window has to notice by itself: nothing is clicked
    // between here and Connect coming back.
    server.Stop();
    EXPECT_TRUE(dialogtest::WaitUntil([&] { return dialogtest::Enabled(*dlg, IDC_CONNECT); }))
        << "Connect stayed disabled after the listener closed";
    EXPECT_EQ(dialogtest::Text(*dlg, IDC_REPLY), u"");
    EXPECT_TRUE(boxes.Shown().empty());
    Report("NeverAccept: Connect took " + std::to_string(connectTook.count())
        + " ms and succeeded; 20 heartbeats, slowest click " + std::to_string(slowestClick.count())
        + " ms; reply box empty; Connect back once the listener closed");
    EXPECT_TRUE(CloseWindow(dlg));
}

// A connection to port from 127.0.0.1, begun without blocking; completed tells whether the system
// finished it within a short wait (a full backlog leaves it hanging).
int ConnectWithoutBlocking(std::uint16_t port, bool &completed)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, IPPROTO_TCP);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const int result = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    pollfd entry {fd, POLLOUT, 0};
    // A result of 0 is a connection finished at once. Otherwise errno must still be the one
    // connect() left, so no call may come in between; EINPROGRESS then gets 300 ms to report an
    // event. With a full backlog the handshake goes unanswered, poll() returns 0 and completed is
    // false.
    completed = result == 0 || (errno == EINPROGRESS && ::poll(&entry, 1, 300) > 0);
    // The caller owns the descriptor whether or not the connection completed.
    return fd;
}

TEST(NeverAcceptingServer, ConnectToAFullBacklogHoldsTheWindowUntilTheSystemGivesUp)
{
    if (std::getenv("BRELVANE_HOSTILE_FULL_BACKLOG") == nullptr)
        GTEST_SKIP() << "takes minutes; run by hand with BRELVANE_HOSTILE_FULL_BACKLOG=1";
    dialogtest::MessageBoxRecorder boxes;
    HostileServer server({Behaviour::NeverAccept});
    std::vector<int> fillers;
    int hanging = -1;
    // Connects until one hangs. Linux queues one connection more than the backlog, so with a
    // backlog of 1 two should complete and the third hang. The bound of 16 ends the loop if the
    // queue does not fill.
    while (hanging < 0 && fillers.size() < 16) {
        bool completed = false;
        const int fd = ConnectWithoutBlocking(server.Port(), completed);
        if (completed)
            fillers.push_back(fd);
        else
            hanging = fd;
    }
    // The hanging attempt has shown that the queue is full and is dropped, so that the window's
    // connect is the only one still trying. The completed ones stay in fillers.
    ASSERT_GE(hanging, 0) << "the backlog never filled";
    ::close(hanging);

    auto dlg = std::make_unique<CBrelvaneDlg>();
    ASSERT_TRUE(dlg->Create());
    const auto start = Clock::now();
    {
        // ConnectWindow blocks this thread, so the limit has to come from outside it. The block
        // ends the watchdog as soon as the connect returns, before the checks and the closing of
        // the window.
        const Watchdog bound(std::chrono::minutes(10), AbortNaming("a connect to a full backlog"));
        ConnectWindow(*dlg, server.Port());
    }
    const auto held = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    // Comparing the whole list also checks that the failure was shown exactly once.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> {Utf8(net::kConnectFailedText)});
    EXPECT_TRUE(dialogtest::Enabled(*dlg, IDC_CONNECT));
    Report("full backlog (" + std::to_string(fillers.size())
        + " connections waiting): Connect held the window " + std::to_string(held.count())
        + " ms, then showed "
        + (boxes.Texts().empty() ? std::string("nothing") : boxes.Texts().front()));
    EXPECT_TRUE(CloseWindow(dlg));
    // Closed last, so the waiting connections stay open for the whole of the window's attempt.
    for (const int fd : fillers)
        ::close(fd);
}

} // namespace
