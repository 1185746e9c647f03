// The traffic tap over real loopback sockets: an observer hears of the connection with its real
// addresses, of every frame before its bytes go out (and of how much went, when not all of it), of
// every received block as it came, and of the connection's end; and it hears nothing once it has
// been taken off the tap.
#include "net/traffic_tap.h"
#include "tests/net/terminal.h"
#include "tests/support/loopback_server.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace {

using nettest::Sequence;
using testsupport::LoopbackServer;

constexpr std::uint32_t kLoopback = 0x7F000001;

// One observer call, flattened so that all kinds fit in one ordered list. A field the kind has no
// use for keeps its empty value: ends is filled for Connected, bytes for Sent and Received, taken
// for SendCut.
struct Report
{
    enum class Kind
    {
        Connected,
        Sent,
        SendCut,
        Received,
        Disconnected
    } kind;
    // A SendCut carries no time and leaves the clock's zero here, so times can be compared along
    // the list only in a run without a cut.
    net::TrafficClock::time_point at;
    std::vector<std::uint8_t> bytes;
    net::ConnectionEnds ends;
    std::size_t taken = 0; // SendCut
};

// Calls may come from the sending thread and from the receive worker, so each one goes through
// Add, which takes the mutex. The bytes are copied into the report because a span owns nothing.
class RecordingObserver final : public net::TrafficObserver
{
public:
    void OnConnected(net::TrafficClock::time_point at, const net::ConnectionEnds &ends) override
    {
        Add({Report::Kind::Connected, at, {}, ends});
    }
    void OnSent(net::TrafficClock::time_point at, std::span<const std::uint8_t> bytes) override
    {
        // Called without the mutex held, so the hook may itself read Reports(). An empty
        // std::function would throw when called, hence the check.
        if (onSent)
            onSent();
        Add({Report::Kind::Sent, at, {bytes.begin(), bytes.end()}, {}});
    }
    void OnSendCut(std::size_t taken) override { Add({Report::Kind::SendCut, {}, {}, {}, taken}); }
    void OnReceived(net::TrafficClock::time_point at, std::span<const std::uint8_t> bytes) override
    {
        Add({Report::Kind::Received, at, {bytes.begin(), bytes.end()}, {}});
    }
    void OnDisconnected(net::TrafficClock::time_point at) override
    {
        Add({Report::Kind::Disconnected, at, {}, {}});
    }

    // Waits until done(reports) holds.
    template <class Done> bool WaitFor(Done done)
    {
        // The condition is tested before the first sleep, so a report that came earlier is not
        // missed; a timeout returns the condition's last result. done runs with the mutex held and
        // must not call Reports(), which would lock it again.
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, testsupport::kWaitTimeout, [&] { return done(m_reports); });
    }

    // Returns a copy, so a test can walk the list while further reports are still being added.
    std::vector<Report> Reports() const
    {
        const std::lock_guard lock(m_mutex);
        return m_reports;
    }

    // Runs inside OnSent, on the sending thread, before the report is kept.
    std::function<void()> onSent;

private:
    void Add(Report report)
    {
        const std::lock_guard lock(m_mutex);
        m_reports.push_back(std::move(report));
        m_changed.notify_all();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Report> m_reports;
};

// Joins the received blocks because TCP keeps no message borders: a reply of 20 bytes may come as
// blocks of 12 and 8, and only the joined bytes can be compared with it.
std::vector<std::uint8_t> ReceivedBytes(const std::vector<Report> &reports)
{
    std::vector<std::uint8_t> bytes;
    for (const Report &r : reports) {
        if (r.kind == Report::Kind::Received)
            bytes.insert(bytes.end(), r.bytes.begin(), r.bytes.end());
    }
    return bytes;
}

TEST(TrafficTap, ReportsTheConnectionItsFramesItsBlocksAndItsEndInOrder)
{
    LoopbackServer server;
    // Declared before the terminal and so destroyed after it: the worker may report until the
    // terminal's destructor has stopped it.
    RecordingObserver observer;
    nettest::Terminal terminal;
    // Set before Connect, or the Connected report would be missed.
    terminal.tap.SetObserver(&observer);
    terminal.Connect(server.Port());
    const auto peer = server.Accept();
    ASSERT_NE(peer, nullptr);
    const std::uint16_t clientPort = peer->ClientPort();

    const std::vector<std::uint8_t> frame = Sequence(44, 0x10);
    terminal.Send(frame);
    ASSERT_TRUE(peer->WaitForBytes(frame.size()));
    const std::vector<std::uint8_t> reply = Sequence(20, 0x80);
    ASSERT_TRUE(peer->Send(reply));
    ASSERT_TRUE(
        observer.WaitFor([&](const std::vector<Report> &r) { return ReceivedBytes(r) == reply; }));
    // Reset only once the whole reply is recorded, since a reset can discard bytes the worker has
    // not read yet.
    peer->Reset();
    ASSERT_TRUE(observer.WaitFor([](const std::vector<Report> &r) {
        return !r.empty() && r.back().kind == Report::Kind::Disconnected;
    }));

    const std::vector<Report> reports = observer.Reports();
    // Connected, Sent, at least one Received and Disconnected; a reply split into blocks adds
    // more. The assertion also guards the indexing below.
    ASSERT_GE(reports.size(), 4u);
    EXPECT_EQ(reports.front().kind, Report::Kind::Connected);
    EXPECT_EQ(reports.front().ends.local, (net::Ipv4Endpoint {kLoopback, clientPort}));
    EXPECT_EQ(reports.front().ends.remote, (net::Ipv4Endpoint {kLoopback, server.Port()}));
    EXPECT_EQ(reports[1].kind, Report::Kind::Sent);
    EXPECT_EQ(reports[1].bytes, frame);
    // Each time is compared with the one before it. Equal times pass, as two reports can fall on
    // the same clock tick.
    for (std::size_t i = 1; i < reports.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(reports[i - 1].at, reports[i].at);
    }
    EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                  [](const Report &r) { return r.kind == Report::Kind::Disconnected; }),
        1);
}

// The window's receive worker may hear a reply before the send of its request returns; reported
// after the send, the request would be listed (and captured) after its answer.
TEST(TrafficTap, AFrameIsReportedBeforeItsFirstByteReachesTheServer)
{
    LoopbackServer server;
    RecordingObserver observer;
    nettest::Terminal terminal;
    terminal.tap.SetObserver(&observer);
    terminal.Connect(server.Port());
    const auto peer = server.Accept();
    ASSERT_NE(peer, nullptr);
    std::vector<std::size_t> arrivedWhenReported;
    // Runs on this thread inside terminal.Send, so the vector needs no lock.
    observer.onSent = [&] { arrivedWhenReported.push_back(peer->Unread()); };

    std::size_t total = 0;
    for (std::size_t size : {28u, 44u, 2000u}) {
        SCOPED_TRACE(size);
        const std::size_t before = peer->Unread();
        // The first byte is the size cut to 8 bits: 28, 44, and 208 for 2000.
        terminal.Send(Sequence(size, static_cast<std::uint8_t>(size)));
        total += size;
        // total runs 28, 72, 2072, as the peer counts from the start of the connection. Waiting
        // for all of it keeps late bytes of this frame from changing the next round's count
        // between before and the hook.
        ASSERT_TRUE(peer->WaitForBytes(total));
        ASSERT_FALSE(arrivedWhenReported.empty());
        EXPECT_EQ(arrivedWhenReported.back(), before);
    }
    const std::vector<Report> reports = observer.Reports();
    EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                  [](const Report &r) { return r.kind == Report::Kind::SendCut; }),
        0);
}

// As a frame is reported before it is sent, a refusal needs a second report: Sent keeps all 28
// bytes, and the SendCut after it says that 0 of them were taken.
TEST(TrafficTap, AFrameTheSocketRefusedIsTakenBack)
{
    LoopbackServer server;
    RecordingObserver observer;
    nettest::Terminal terminal;
    terminal.tap.SetObserver(&observer);
    terminal.Connect(server.Port());
    const auto peer = server.Accept();
    ASSERT_NE(peer, nullptr);
    peer->Reset();
    ASSERT_TRUE(terminal.site.WaitForConnectEnabled()); // the reset has reached the socket

    const std::vector<std::uint8_t> frame = Sequence(28);
    terminal.Send(frame);
    const std::vector<Report> reports = observer.Reports();
    ASSERT_GE(reports.size(), 2u);
    // Counted from the end, so the number of reports before the send does not matter; the size
    // check keeps the index from wrapping below zero.
    EXPECT_EQ(reports[reports.size() - 2].kind, Report::Kind::Sent);
    EXPECT_EQ(reports[reports.size() - 2].bytes, frame);
    EXPECT_EQ(reports.back().kind, Report::Kind::SendCut);
    EXPECT_EQ(reports.back().taken, 0u);
}

TEST(TrafficTap, AnObserverTakenOffHearsNothingMoreAndNoSendWithoutAConnectionIsReported)
{
    LoopbackServer server;
    RecordingObserver observer;
    nettest::Terminal terminal;
    terminal.tap.SetObserver(&observer);
    terminal.Send(Sequence(28)); // no connection yet: nothing goes out, nothing is heard
    terminal.Connect(server.Port());
    const auto peer = server.Accept();
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(observer.WaitFor([](const std::vector<Report> &r) { return r.size() == 1; }));

    terminal.tap.SetObserver(nullptr);
    terminal.Send(Sequence(28));
    ASSERT_TRUE(peer->WaitForBytes(28));
    ASSERT_TRUE(peer->Send(Sequence(8)));
    peer->Reset();
    // This wait and the one for the 28 bytes prove that the send and the end of the connection
    // really happened; without them a missing report might merely be late.
    ASSERT_TRUE(terminal.site.WaitForConnectEnabled());

    const std::vector<Report> reports = observer.Reports();
    ASSERT_EQ(reports.size(), 1u);
    // A report of the send made before Connect would stand here as Sent.
    EXPECT_EQ(reports[0].kind, Report::Kind::Connected);
}

} // namespace
