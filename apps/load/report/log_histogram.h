// Latency histogram with log-spaced buckets, as wrk and HdrHistogram keep them: a fixed relative
// precision over any range, a few kilobytes at most, and two histograms merge by adding counts, so
// per-thread, per-second and per-shard histograms add up to exactly the one a single recorder
// would have filled. Percentiles are read from the buckets, never averaged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace loadreport {

class LogHistogram
{
public:
    // 64 buckets per power of two above 128: a bucket is at most 1/64 (1.6 %) of its values wide.
    static constexpr unsigned kSubBucketBits = 6;

    struct Bucket
    {
        std::uint64_t lowest = 0; // the smallest value that falls in this bucket
        std::uint64_t highest = 0; // the largest
        std::uint64_t count = 0;
    };

    void Record(std::uint64_t value, std::uint64_t count = 1);
    // Adds every count of other: the result is what one histogram recording both would hold.
    void Add(const LogHistogram &other);
    void Reset();

    std::uint64_t TotalCount() const { return m_total; }
    std::uint64_t Max() const { return m_max; }

    // The value at or below which a fraction q (0..1) of the recorded values lie: the highest
    // value of the bucket holding that rank, never above Max(). 0 when nothing was recorded.
    std::uint64_t ValueAtQuantile(double q) const;
    // The same for a 1-based rank, clamped to 1..TotalCount().
    std::uint64_t ValueAtRank(std::uint64_t rank) const;

    // The buckets with a count, lowest first.
    std::vector<Bucket> NonEmptyBuckets() const;

    // Adds count to the bucket whose lowest value is lowest; false when no bucket starts there
    // (a histogram written with other bucket bounds).
    bool AddBucket(std::uint64_t lowest, std::uint64_t count);
    // Buckets round values; the exact maximum is kept beside them and restored with this.
    void RaiseMax(std::uint64_t max);

    static std::size_t IndexOf(std::uint64_t value);
    static std::uint64_t LowestOf(std::size_t index);
    static std::uint64_t HighestOf(std::size_t index);

    friend bool operator==(const LogHistogram &a, const LogHistogram &b);

private:
    std::vector<std::uint64_t> m_counts; // grown to the highest bucket used
    std::uint64_t m_total = 0;
    std::uint64_t m_max = 0;
};

// A recorded time (microseconds) as the page and the status lines show it: milliseconds with three
// decimals ("0.310"), enough for a loopback round trip, without the unit.
std::string MillisecondsText(std::uint64_t micros);

} // namespace loadreport
