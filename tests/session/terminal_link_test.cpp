// Slow links: the pacer's arithmetic on given times (rate, one write after another, delay and its
// jitter), and a paced terminal against a loopback server, whose bytes arrive no sooner and no
// faster than the link lets them.
#include "tests/session/terminal_fixture.h"

#include "session/link_pacer.h"

namespace sessiontest {
namespace {

using session::LinkOptions;
using session::LinkPacer;
using Ms = std::chrono::milliseconds;

TEST(LinkPacer, WritesLeaveOneAfterAnotherAtTheRateThenTheDelay)
{
    const LinkPacer::TimePoint t0 {std::chrono::seconds(100)};
    struct Write
    {
        std::size_t bytes;
        Ms handedAt; // after t0
        Ms released; // after t0
    };
    struct Case
    {
        const char *name;
        LinkOptions link;
        std::vector<Write> writes;
    };
    const Case cases[] = {
        {"rate: each write takes its bytes' time, after the one before", {1000.0, {}, {}},
            {{100, Ms(0), Ms(100)}, {100, Ms(0), Ms(200)}, {50, Ms(1000), Ms(1050)}}},
        {"delay alone", {std::nullopt, Ms(200), {}}, {{100, Ms(0), Ms(200)}, {10, Ms(5), Ms(205)}}},
        {"rate and delay: the delay does not hold the link", {1000.0, Ms(200), {}},
            {{100, Ms(0), Ms(300)}, {100, Ms(0), Ms(400)}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LinkPacer pacer(c.link, 7);
        for (const Write &w : c.writes)
            EXPECT_EQ(pacer.ReleaseAt(w.bytes, t0 + w.handedAt) - t0, w.released);
    }
}

TEST(LinkPacer, JitterMovesTheDelayBothWaysWithinItsBoundNeverBelowZero)
{
    const LinkPacer::TimePoint t0 {std::chrono::seconds(100)};
    struct Case
    {
        Ms delay, jitter, least, most;
    };
    for (const Case c :
        {Case {Ms(200), Ms(50), Ms(150), Ms(250)}, Case {Ms(20), Ms(50), Ms(0), Ms(70)}}) {
        SCOPED_TRACE(c.delay.count());
        LinkPacer pacer({std::nullopt, c.delay, c.jitter}, 11);
        bool below = false, above = false;
        for (int i = 0; i < 1000; ++i) {
            const auto delay = pacer.ReleaseAt(10, t0) - t0;
            ASSERT_GE(delay, c.least);
            ASSERT_LE(delay, c.most);
            below = below || delay < c.delay;
            above = above || delay > c.delay;
        }
        EXPECT_TRUE(below && above);
    }
}

using TerminalLink = TerminalTest;

// Heartbeats offered far faster than the link carries: what arrives keeps under the rate, counted
// from before the terminal started (so a slow test thread can only make the bound looser), and the
// bytes still flow. Each write is the whole batch queued meanwhile, arriving once all its bytes
// are through, so the batches grow: the login by 0.05 s, about 250 bytes by 0.3 s, 1,500 by 1.6 s.
TEST_F(TerminalLink, APacedTerminalsBytesArriveNoFasterThanTheRate)
{
    constexpr double kRate = 1000; // bytes a second; the heartbeats alone would be 5,600
    auto options = Options();
    options.heartbeatEvery = session::Seconds(0.005);
    options.link.bytesPerSecond = kRate;
    const auto start = std::chrono::steady_clock::now();
    auto *peer = StartAndAccept(std::move(options));
    ASSERT_TRUE(peer);
    const auto until = start + std::chrono::milliseconds(2500);
    while (std::chrono::steady_clock::now() < until) {
        peer->WaitForBytes(peer->Received().size() + 1, Ms(50));
        const double elapsed
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_LE(static_cast<double>(peer->Received().size()), kRate * elapsed + 1);
    }
    EXPECT_GE(peer->Received().size(), 1000u);
    const auto frames = FramesOf(peer->Received());
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front().header.msgType, protocol::MSG_LOGIN);

    // A batch still on the link when the terminal stops goes no further: the stop does not wait
    // for it as for a write the server is slow to take.
    const auto stopping = std::chrono::steady_clock::now();
    run.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, Ms(1500));
    const auto disconnected = log.Of("disconnected");
    ASSERT_EQ(disconnected.size(), 1u);
    EXPECT_TRUE(disconnected.front().byUs);
    EXPECT_FALSE(disconnected.front().writeTimedOut);
}

TEST_F(TerminalLink, TheLoginArrivesNoSoonerThanTheLinksDelay)
{
    auto options = Options();
    options.link.delay = Ms(300);
    options.link.jitter = Ms(50);
    const auto start = std::chrono::steady_clock::now();
    auto *peer = StartAndAccept(std::move(options));
    ASSERT_TRUE(peer);
    ASSERT_TRUE(WaitForFrames(*peer, 1));
    EXPECT_GE(std::chrono::steady_clock::now() - start, Ms(250));
}

} // namespace
} // namespace sessiontest
