// Merging shard reports: every count is the sum, percentiles are those of the summed histogram,
// seconds from different shards line up by time, and the order of the inputs does not matter.
#include <gtest/gtest.h>

#include "apps/load/report/report_merge.h"
#include "report_fixture.h"

using loadreport::MergeReports;
using loadreport::Report;

namespace {

TEST(ReportMerge, CountsAddAndHistogramsMerge)
{
    const Report a = loadtest::SampleReport(2), b = loadtest::SampleReport(3);
    const Report sum = MergeReports({a, b});
    EXPECT_EQ(sum.targetTerminals, a.targetTerminals + b.targetTerminals);
    EXPECT_EQ(sum.connectedTerminals, a.connectedTerminals + b.connectedTerminals);
    EXPECT_EQ(sum.framesSent, a.framesSent + b.framesSent);
    EXPECT_EQ(sum.framesReceived, a.framesReceived + b.framesReceived);
    EXPECT_EQ(sum.bytesSent, a.bytesSent + b.bytesSent);
    EXPECT_EQ(sum.bytesReceived, a.bytesReceived + b.bytesReceived);
    EXPECT_EQ(sum.reconnects, a.reconnects + b.reconnects);
    EXPECT_EQ(sum.errors.Total(), a.errors.Total() + b.errors.Total());
    EXPECT_EQ(sum.errors.badCheck, a.errors.badCheck + b.errors.badCheck);

    loadreport::LogHistogram rtt = a.rttMicros;
    rtt.Add(b.rttMicros);
    EXPECT_EQ(sum.rttMicros, rtt);
    EXPECT_EQ(sum.rttMicros.ValueAtQuantile(0.99), rtt.ValueAtQuantile(0.99));
    EXPECT_EQ(sum.shard.indexes, (std::vector<std::uint32_t> {0, 1}));
    EXPECT_EQ(sum.shard.imeiRanges.size(), 2u);
}

TEST(ReportMerge, SecondsLineUpByTime)
{
    // b started one second after a: its first second is a's second.
    const Report a = loadtest::SampleReport(2, 1000), b = loadtest::SampleReport(3, 1001);
    const Report sum = MergeReports({a, b});
    ASSERT_EQ(sum.series.size(), 4u);
    EXPECT_EQ(sum.series[0].time, 1000);
    EXPECT_EQ(sum.series[0].sent, a.series[0].sent);
    EXPECT_EQ(sum.series[1].sent, a.series[1].sent + b.series[0].sent);
    EXPECT_EQ(sum.series[1].rttMicros.TotalCount(), 6u);
    EXPECT_EQ(sum.series[3].sent, b.series[2].sent);
}

TEST(ReportMerge, OrderDoesNotMatterAndOneReportIsItself)
{
    const Report a = loadtest::SampleReport(2), b = loadtest::SampleReport(3),
                 c = loadtest::SampleReport(4);
    EXPECT_EQ(MergeReports({a, b, c}), MergeReports({c, a, b}));
    EXPECT_EQ(MergeReports({MergeReports({a, b}), c}), MergeReports({a, b, c}));
    EXPECT_EQ(MergeReports({a}), a);
}

} // namespace
