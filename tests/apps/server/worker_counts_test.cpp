// The counts a worker of brelvane-server --workers hands its parent: they survive the pipe's text
// whole, a text cut short or broken is refused rather than read as zeros, and adding workers gives
// the one server's figures (terminals seen by two workers counted once).
#include <gtest/gtest.h>

#include "apps/server/worker_counts.h"

namespace {

using refserver::CountsSnapshot;
using refserver::WorkerCounts;

WorkerCounts Sample(std::uint64_t base)
{
    WorkerCounts w;
    CountsSnapshot &c = w.counts;
    c.connections = base + 1;
    c.frames = base + 2;
    c.wrongChecks = base + 3;
    c.logins = base + 4;
    c.framesBeforeLogin = base + 5;
    c.replies = base + 6;
    c.drops = base + 7;
    c.unrecognisedBytes = base + 8;
    c.bytesReceived = base + 9;
    c.bytesSent = base + 10;
    c.idleCloses = base + 11;
    c.refusedLengths = base + 12;
    c.readPauses = base + 13;
    c.mostOwed = base + 14;
    c.acceptPauses = base + 15;
    w.loginsByImei = {{860000000000001, 2}, {9223372036854775807, base + 1}};
    return w;
}

bool Same(const CountsSnapshot &a, const CountsSnapshot &b)
{
    return a.connections == b.connections && a.frames == b.frames && a.wrongChecks == b.wrongChecks
        && a.logins == b.logins && a.framesBeforeLogin == b.framesBeforeLogin
        && a.replies == b.replies && a.drops == b.drops
        && a.unrecognisedBytes == b.unrecognisedBytes && a.bytesReceived == b.bytesReceived
        && a.bytesSent == b.bytesSent && a.idleCloses == b.idleCloses
        && a.refusedLengths == b.refusedLengths && a.readPauses == b.readPauses
        && a.mostOwed == b.mostOwed && a.acceptPauses == b.acceptPauses;
}

TEST(WorkerCounts, EveryCountAndTerminalSurvivesTheText)
{
    for (const std::uint64_t base : {0ULL, 100ULL, 18446744073709551600ULL}) {
        SCOPED_TRACE(base);
        const WorkerCounts sent = Sample(base);
        const auto read = refserver::DecodeWorkerCounts(refserver::EncodeWorkerCounts(sent));
        ASSERT_TRUE(read);
        EXPECT_TRUE(Same(read->counts, sent.counts));
        EXPECT_EQ(read->loginsByImei, sent.loginsByImei);
    }
}

TEST(WorkerCounts, ATextCutShortOrBrokenIsRefused)
{
    const std::string whole = refserver::EncodeWorkerCounts(Sample(5));
    const std::string counts = whole.substr(0, whole.find('\n') + 1);
    const char *const broken[] = {
        "",
        "counts 1 2 3\nend\n", // too few counts
        "counts 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\nend\n", // one too many
        "counts 1 2 3 4 5 6 7 8 9 10 11 12 13 14 -15\nend\n",
        "counts 1 2 3 4 5 6 7 8 9 10 11 12 13 14 x\nend\n",
        "imei 1 1\nend\n", // no counts line
    };
    for (const char *text : broken) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(refserver::DecodeWorkerCounts(text));
    }
    // A worker that died while writing: every cut but the whole text is refused.
    for (std::size_t cut = 0; cut < whole.size(); ++cut)
        EXPECT_FALSE(refserver::DecodeWorkerCounts(whole.substr(0, cut))) << cut;
    for (const char *tail :
        {"imei 5\nend\n", "imei x 1\nend\n", "other\nend\n", "end\nmore\n", "imei 1 1 1\nend\n"}) {
        SCOPED_TRACE(tail);
        EXPECT_FALSE(refserver::DecodeWorkerCounts(counts + tail));
    }
    EXPECT_TRUE(refserver::DecodeWorkerCounts(counts + "end\n"));
}

TEST(WorkerCounts, AddingWorkersGivesOneServersFigures)
{
    WorkerCounts sum;
    WorkerCounts a = Sample(0), b = Sample(100);
    a.counts.mostOwed = 40;
    b.counts.mostOwed = 7;
    b.loginsByImei = {{860000000000001, 1}, {860000000000002, 3}};
    refserver::AddWorkerCounts(sum, a);
    refserver::AddWorkerCounts(sum, b);
    EXPECT_EQ(sum.counts.connections, 1u + 101u);
    EXPECT_EQ(sum.counts.frames, 2u + 102u);
    EXPECT_EQ(sum.counts.acceptPauses, 15u + 115u);
    EXPECT_EQ(sum.counts.mostOwed, 40u); // the most at once on any one connection, not a sum
    const std::map<std::int64_t, std::uint64_t> expected
        = {{860000000000001, 3}, {860000000000002, 3}, {9223372036854775807, 1}};
    EXPECT_EQ(sum.loginsByImei, expected);
}

} // namespace
