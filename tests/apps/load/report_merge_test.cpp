// Merging shard reports: every count is the sum, percentiles are those of the summed histogram,
// seconds from different shards line up by time, and the order of the inputs does not matter.
#include <gtest/gtest.h>

#include "apps/load/report/report_merge.h"
#include "report_fixture.h"

using loadreport::MergeReports;
using loadreport::Report;

namespace {

// The seeds differ and each field has its own offset, so a sum built from the wrong field shows:
// framesSent is 2007 + 3007 = 5014, framesReceived 2005 + 3005 = 5010.
TEST(ReportMerge, CountsAddAndHistogramsMerge)
{
    const Report a = loadtest::SampleReport(2), b = loadtest::SampleReport(3);
    const Report sum = MergeReports({a, b});
    EXPECT_EQ(sum.targetTerminals, a.targetTerminals + b.targetTerminals);
    EXPECT_EQ(sum.connectedTerminals, a.connectedTerminals + b.connectedTerminals);
    EXPECT_EQ(sum.loggedInTerminals, a.loggedInTerminals + b.loggedInTerminals);
    EXPECT_EQ(sum.framesSent, a.framesSent + b.framesSent);
    EXPECT_EQ(sum.framesReceived, a.framesReceived + b.framesReceived);
    EXPECT_EQ(sum.framesDropped, a.framesDropped + b.framesDropped);
    EXPECT_EQ(sum.bytesSent, a.bytesSent + b.bytesSent);
    EXPECT_EQ(sum.bytesReceived, a.bytesReceived + b.bytesReceived);
    EXPECT_EQ(sum.reconnects, a.reconnects + b.reconnects);
    EXPECT_EQ(sum.outages, a.outages + b.outages);
    EXPECT_EQ(sum.offline.buffered, a.offline.buffered + b.offline.buffered);
    EXPECT_EQ(sum.offline.uploaded, a.offline.uploaded + b.offline.uploaded);
    EXPECT_EQ(sum.offline.dropped, a.offline.dropped + b.offline.dropped);
    // A total would hide one kind added in another's place, so badCheck is also compared by
    // itself.
    EXPECT_EQ(sum.errors.Total(), a.errors.Total() + b.errors.Total());
    EXPECT_EQ(sum.errors.badCheck, a.errors.badCheck + b.errors.badCheck);

    loadreport::LogHistogram rtt = a.rttMicros;
    rtt.Add(b.rttMicros);
    EXPECT_EQ(sum.rttMicros, rtt);
    // This is read from the joined buckets; averaging the two shards' own percentiles would in
    // general give another value.
    EXPECT_EQ(sum.rttMicros.ValueAtQuantile(0.99), rtt.ValueAtQuantile(0.99));
    loadreport::LogHistogram late = a.lateRttMicros;
    late.Add(b.lateRttMicros);
    EXPECT_EQ(sum.lateRttMicros, late);
    // The fixture's index is seed % 2, so seeds 2 and 3 are shards 0 and 1. Their ranges, 200-299
    // and 300-399, touch but stay two entries.
    EXPECT_EQ(sum.shard.indexes, (std::vector<std::uint32_t> {0, 1}));
    EXPECT_EQ(sum.shard.imeiRanges.size(), 2u);
}

// Shards storm at the same second of their runs: the reset terminals add up, and the times until
// half and all are back are those of the whole fleet, not of either shard.
TEST(ReportMerge, StormRecoveriesAddAndTheirSharesAreReadAgain)
{
    Report a = loadtest::SampleReport(2), b = loadtest::SampleReport(3);
    a.storm = loadtest::SampleStorm(2, {10, 20});
    b.storm = loadtest::SampleStorm(3, {30, 40});
    const Report sum = MergeReports({a, b});
    ASSERT_TRUE(sum.storm);
    EXPECT_EQ(sum.storm->affected, 5u);
    EXPECT_EQ(sum.storm->refused, 6u);
    EXPECT_EQ(sum.storm->connectTimeouts, 2u);
    // Both inputs give the same second and share, which are carried over, not added.
    EXPECT_EQ(sum.storm->atSeconds, 12.5);
    EXPECT_EQ(sum.storm->share, 0.5);
    // The merged times are 10, 20, 30 and 40 µs, and half of five terminals rounds up to three. By
    // the same rule a alone would give 10 and b alone 40.
    EXPECT_EQ(sum.storm->MicrosUntil(0.5), 30u); // the third of five
    EXPECT_FALSE(sum.storm->MicrosUntil(1.0)); // one of b's never came back
    EXPECT_FALSE(MergeReports({loadtest::SampleReport(2)}).storm);
    EXPECT_EQ(MergeReports({a, b}), MergeReports({b, a}));
}

TEST(ReportMerge, SecondsLineUpByTime)
{
    // b started one second after a: its first second is a's second.
    const Report a = loadtest::SampleReport(2, 1000), b = loadtest::SampleReport(3, 1001);
    const Report sum = MergeReports({a, b});
    // a covers 1000 to 1002 and b 1001 to 1003, so together they make four seconds. The assertion
    // stops the test before the indexing below could run past a shorter series.
    ASSERT_EQ(sum.series.size(), 4u);
    EXPECT_EQ(sum.series[0].time, 1000);
    EXPECT_EQ(sum.series[0].sent, a.series[0].sent);
    // a sent 21 in second 1001 and b 30, so 51 is expected; the round trips of that second, three
    // from each, merge as well.
    EXPECT_EQ(sum.series[1].sent, a.series[1].sent + b.series[0].sent);
    EXPECT_EQ(sum.series[1].rttMicros.TotalCount(), 6u);
    EXPECT_EQ(sum.series[3].sent, b.series[2].sent);
}

TEST(ReportMerge, OrderDoesNotMatterAndOneReportIsItself)
{
    // c has shard index 0 like a, so the comparisons also cover a repeated index.
    const Report a = loadtest::SampleReport(2), b = loadtest::SampleReport(3),
                 c = loadtest::SampleReport(4);
    EXPECT_EQ(MergeReports({a, b, c}), MergeReports({c, a, b}));
    EXPECT_EQ(MergeReports({MergeReports({a, b}), c}), MergeReports({a, b, c}));
    EXPECT_EQ(MergeReports({a}), a);
}

TEST(ReportMerge, RefusesReportsThatPlayedTheSameTerminals)
{
    using Ranges = std::vector<std::pair<std::int64_t, std::int64_t>>;
    // Every report here has the same seed, so they differ in the shard part alone, and equal
    // counts must not be taken for shared terminals.
    const auto shard = [](std::uint32_t count, std::vector<std::uint32_t> indexes, Ranges ranges) {
        Report r = loadtest::SampleReport(1);
        r.shard = {count, std::move(indexes), std::move(ranges)};
        return r;
    };
    // Ranges include both ends: 149 and 150 are neighbours, not an overlap.
    const Report first = shard(2, {0}, {{100, 149}}), second = shard(2, {1}, {{150, 199}});
    struct Case
    {
        const char *name;
        std::vector<Report> reports;
        std::string refusal;
    };
    // Overlap is judged by IMEI ranges, not by shard index: two reports of shard 1/2 without
    // ranges pass. 100-199 and 190-299 have 190-199 in common, and the message names just that
    // part.
    const Case cases[] = {
        {"shards side by side", {first, second}, ""},
        {"no terminals", {shard(2, {1}, {}), shard(2, {1}, {})}, ""},
        {"one shard twice", {first, second, first},
            "r0 and r2 both played IMEIs 100-149 (shard 0/2 in both): merged, every count of those "
            "terminals would be doubled"},
        {"a shard and a merge that holds it", {MergeReports({first, second}), second},
            "r0 and r1 both played IMEIs 150-199 (shard 1/2 in both): merged, every count of "
            "those terminals would be doubled"},
        {"runs whose --imei-start ranges overlap",
            {shard(1, {0}, {{100, 199}}), shard(1, {0}, {{190, 299}})},
            "r0 and r1 both played IMEIs 190-199: merged, every count of those terminals would be "
            "doubled"},
        {"shards of different counts", {first, shard(3, {0}, {{100, 132}})},
            "r0 and r1 both played IMEIs 100-132: merged"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names;
        for (std::size_t i = 0; i < c.reports.size(); ++i)
            names.push_back("r" + std::to_string(i));
        const std::string refusal = loadreport::SharedTerminals(c.reports, names);
        EXPECT_EQ(refusal.substr(0, c.refusal.size()), c.refusal);
        // An empty expectation is a prefix of any text, so the line above would pass whatever came
        // back; this check makes sure that accepted cases get no refusal.
        EXPECT_EQ(refusal.empty(), c.refusal.empty()) << refusal;
    }
}

} // namespace
