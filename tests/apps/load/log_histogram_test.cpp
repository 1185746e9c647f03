// The histogram's buckets keep their precision at every scale, its percentiles come from the
// buckets at the right rank, and two histograms added are the one that recorded both.
#include <cstdint>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "apps/load/report/log_histogram.h"

using loadreport::LogHistogram;

namespace {

TEST(LogHistogram, EveryValueLiesInItsBucketWithinOneSixtyFourth)
{
    const std::uint64_t values[] = {0, 1, 63, 127, 128, 129, 255, 256, 257, 1000, 4095, 4096,
        999'999, 1'000'000, 3'600'000'000ULL, std::uint64_t {1} << 40,
        std::numeric_limits<std::uint64_t>::max() - 1, std::numeric_limits<std::uint64_t>::max()};
    for (std::uint64_t v : values) {
        SCOPED_TRACE(v);
        const std::size_t i = LogHistogram::IndexOf(v);
        EXPECT_LE(LogHistogram::LowestOf(i), v);
        EXPECT_GE(LogHistogram::HighestOf(i), v);
        EXPECT_LE(
            LogHistogram::HighestOf(i) - LogHistogram::LowestOf(i), LogHistogram::LowestOf(i) / 64);
        if (i > 0) { // buckets tile the values: no gap, no overlap
            EXPECT_EQ(LogHistogram::HighestOf(i - 1) + 1, LogHistogram::LowestOf(i));
        }
    }
}

TEST(LogHistogram, PercentilesComeFromTheBucketAtTheirRank)
{
    struct Case
    {
        double q;
        std::uint64_t expected;
    };
    // 1..100 once each: every value below 128 has a bucket of its own, so answers are exact.
    LogHistogram h;
    for (std::uint64_t v = 1; v <= 100; ++v)
        h.Record(v);
    const Case cases[]
        = {{0.0, 1}, {0.01, 1}, {0.5, 50}, {0.9, 90}, {0.99, 99}, {0.999, 100}, {1.0, 100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.q);
        EXPECT_EQ(h.ValueAtQuantile(c.q), c.expected);
    }
    EXPECT_EQ(h.Max(), 100u);
    EXPECT_EQ(h.TotalCount(), 100u);
}

TEST(LogHistogram, LargeValuesAreReportedAtTheirBucketsTopButNeverAboveTheMax)
{
    LogHistogram h;
    for (std::uint64_t v = 1; v <= 10'000; ++v)
        h.Record(v * 100);
    const double p50 = static_cast<double>(h.ValueAtQuantile(0.5));
    EXPECT_GE(p50, 500'000);
    EXPECT_LE(p50, 500'000 * (1 + 1.0 / 64));
    EXPECT_EQ(h.ValueAtQuantile(1.0), 1'000'000u);

    LogHistogram one;
    one.Record(1'000'001);
    EXPECT_EQ(one.ValueAtQuantile(0.5), 1'000'001u);
}

TEST(LogHistogram, EmptyGivesZero)
{
    const LogHistogram h;
    EXPECT_EQ(h.ValueAtQuantile(0.99), 0u);
    EXPECT_EQ(h.Max(), 0u);
    EXPECT_TRUE(h.NonEmptyBuckets().empty());
}

TEST(LogHistogram, TwoAddedEqualOneThatRecordedBoth)
{
    std::mt19937_64 random(11);
    std::lognormal_distribution<double> latency(7.0, 1.5); // microseconds, a long tail
    LogHistogram a, b, both;
    for (int i = 0; i < 20'000; ++i) {
        const auto v = static_cast<std::uint64_t>(latency(random));
        (i % 3 ? a : b).Record(v);
        both.Record(v);
    }
    LogHistogram sum = a;
    sum.Add(b);
    EXPECT_EQ(sum, both);
    for (double q : {0.5, 0.9, 0.99, 0.999})
        EXPECT_EQ(sum.ValueAtQuantile(q), both.ValueAtQuantile(q)) << q;

    LogHistogram rebuilt; // from the buckets alone, as a report is read back
    for (const LogHistogram::Bucket &bucket : both.NonEmptyBuckets())
        ASSERT_TRUE(rebuilt.AddBucket(bucket.lowest, bucket.count));
    rebuilt.RaiseMax(both.Max());
    EXPECT_EQ(rebuilt, both);
}

TEST(LogHistogram, ABucketThatDoesNotStartOnABoundIsRefused)
{
    LogHistogram h;
    EXPECT_TRUE(h.AddBucket(256, 3));
    EXPECT_FALSE(h.AddBucket(257, 1)); // 256..259 is one bucket
    EXPECT_EQ(h.TotalCount(), 3u);
}

} // namespace
