/*
 * Counts values in buckets whose width grows with the value, so memory stays small while the
 * relative error stays bounded. IndexOf maps a value to its bucket, and LowestOf and HighestOf
 * invert that. The count vector grows only as far as the highest bucket used, so two histograms
 * may differ in length and still be equal. The total and the maximum are kept beside the counts,
 * and the rank lookup depends on both.
 */
#include "apps/load/report/log_histogram.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

namespace loadreport {

namespace {

constexpr std::uint64_t kSubBuckets = std::uint64_t {1} << LogHistogram::kSubBucketBits;

} // namespace

// Values below 2 * kSubBuckets have a bucket each; above, a value keeps its top kSubBucketBits + 1
// bits. With shift the number of bits dropped, the index is kSubBuckets * shift + (value >> shift).
std::size_t LogHistogram::IndexOf(std::uint64_t value)
{
    // At most 64; libstdc++ hands it back in the argument's unsigned type.
    const int width = static_cast<int>(std::bit_width(value));
    const int shift = std::max(0, width - static_cast<int>(kSubBucketBits) - 1);
    return static_cast<std::size_t>(kSubBuckets * static_cast<unsigned>(shift) + (value >> shift));
}

// Inverse of IndexOf for the lower end. Index 2 * kSubBuckets gives shift 1 and top kSubBuckets,
// so its bucket starts at 2 * kSubBuckets and, being two values wide, ends one above that.
std::uint64_t LogHistogram::LowestOf(std::size_t index)
{
    if (index < 2 * kSubBuckets)
        return index;
    const std::uint64_t shift = index / kSubBuckets - 1;
    const std::uint64_t top = index - kSubBuckets * shift;
    return top << shift;
}

std::uint64_t LogHistogram::HighestOf(std::size_t index)
{
    if (index < 2 * kSubBuckets)
        return index;
    const std::uint64_t shift = index / kSubBuckets - 1;
    const std::uint64_t top = index - kSubBuckets * shift;
    return ((top + 1) << shift) - 1; // wraps to the largest value for the very last bucket
}

// Returning early on a count of 0 keeps a value that never occurred from raising the maximum.
void LogHistogram::Record(std::uint64_t value, std::uint64_t count)
{
    if (count == 0)
        return;
    const std::size_t index = IndexOf(value);
    if (index >= m_counts.size())
        m_counts.resize(index + 1, 0);
    m_counts[index] += count;
    m_total += count;
    m_max = std::max(m_max, value);
}

// Because every histogram shares one bucket layout, adding index by index gives the same result as
// recording all values in one.
void LogHistogram::Add(const LogHistogram &other)
{
    if (other.m_counts.size() > m_counts.size())
        m_counts.resize(other.m_counts.size(), 0);
    for (std::size_t i = 0; i < other.m_counts.size(); ++i)
        m_counts[i] += other.m_counts[i];
    m_total += other.m_total;
    m_max = std::max(m_max, other.m_max);
}

// Keeps the vector's length, so a histogram that is reused need not allocate again for the same
// range.
void LogHistogram::Reset()
{
    std::fill(m_counts.begin(), m_counts.end(), 0);
    m_total = 0;
    m_max = 0;
}

std::uint64_t LogHistogram::ValueAtQuantile(double q) const
{
    if (m_total == 0)
        return 0;
    q = std::clamp(q, 0.0, 1.0);
    // The rank of the value asked for, 1-based: the median of 2 values is the first.
    return ValueAtRank(static_cast<std::uint64_t>(std::ceil(q * static_cast<double>(m_total))));
}

// Walks the buckets until the running count reaches the rank and answers with that bucket's upper
// end, so results err upward. Capping at m_max keeps them from exceeding the largest value
// recorded. With counts 3 and 2, rank 4 falls in the second bucket.
std::uint64_t LogHistogram::ValueAtRank(std::uint64_t rank) const
{
    if (m_total == 0)
        return 0;
    rank = std::clamp<std::uint64_t>(rank, 1, m_total);
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < m_counts.size(); ++i) {
        seen += m_counts[i];
        if (seen >= rank)
            return std::min(HighestOf(i), m_max);
    }
    return m_max;
}

std::vector<LogHistogram::Bucket> LogHistogram::NonEmptyBuckets() const
{
    std::vector<Bucket> buckets;
    for (std::size_t i = 0; i < m_counts.size(); ++i) {
        if (m_counts[i] != 0)
            buckets.push_back({LowestOf(i), HighestOf(i), m_counts[i]});
    }
    return buckets;
}

// Accepts only the exact start of a bucket and does not touch the maximum, so the caller has to
// follow up with RaiseMax.
bool LogHistogram::AddBucket(std::uint64_t lowest, std::uint64_t count)
{
    const std::size_t index = IndexOf(lowest);
    if (LowestOf(index) != lowest)
        return false;
    if (count == 0)
        return true;
    if (index >= m_counts.size())
        m_counts.resize(index + 1, 0);
    m_counts[index] += count;
    m_total += count;
    return true;
}

void LogHistogram::RaiseMax(std::uint64_t max)
{
    m_max = std::max(m_max, max);
}

bool operator==(const LogHistogram &a, const LogHistogram &b)
{
    if (a.m_total != b.m_total || a.m_max != b.m_max)
        return false;
    // The shorter vector is read as if padded with zeros, since trailing empty buckets carry no
    // meaning.
    const std::size_t n = std::max(a.m_counts.size(), b.m_counts.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t ca = i < a.m_counts.size() ? a.m_counts[i] : 0;
        const std::uint64_t cb = i < b.m_counts.size() ? b.m_counts[i] : 0;
        if (ca != cb)
            return false;
    }
    return true;
}

std::string MillisecondsText(std::uint64_t micros)
{
    // Even the largest 64-bit count needs only 21 characters here, so the text always fits.
    char text[32];
    (void)std::snprintf(text, sizeof text, "%.3f", static_cast<double>(micros) / 1000.0);
    return text;
}

} // namespace loadreport
