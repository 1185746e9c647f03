// Shards: "I/N" and "/N" with the Job's completion index, refusals that say what is wrong, and
// slices that cover the terminal range exactly once whatever N.
#include <gtest/gtest.h>

#include "apps/load/runner/descriptor_limit.h"
#include "apps/load/runner/shard_slice.h"

namespace {

TEST(ShardOption, ReadsIndexAndCount)
{
    struct Case
    {
        const char *text;
        // Handed in as an argument, so a case can set it without touching the environment; nullptr
        // stands for a variable that is not set.
        const char *completionIndex;
        std::uint32_t index, count;
        const char *errorPart; // empty: accepted
    };
    // Indexes count from 0, so an index equal to the count is already refused. -1/2 must fail as
    // malformed text, not turn into a large unsigned index.
    const Case cases[] = {
        {"0/1", nullptr, 0, 1, ""},
        {"3/8", "5", 3, 8, ""}, // an explicit index wins over the environment
        {"/8", "5", 5, 8, ""},
        {"/8", nullptr, 0, 0, "JOB_COMPLETION_INDEX is not set"},
        {"/8", "x", 0, 0, "JOB_COMPLETION_INDEX: not a number"},
        {"/8", "8", 0, 0, "index 8 is not below the count 8"},
        {"2/2", nullptr, 0, 0, "index 2 is not below the count 2"},
        {"1/0", nullptr, 0, 0, "N at least 1"},
        {"1", nullptr, 0, 0, "expected I/N"},
        {"a/2", nullptr, 0, 0, "expected I/N"},
        {"-1/2", nullptr, 0, 0, "expected I/N"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const loadrun::ShardResult r = loadrun::ParseShard(c.text, c.completionIndex);
        if (*c.errorPart == 0) {
            EXPECT_EQ(r.error, "");
            EXPECT_EQ(r.shard.index, c.index);
            EXPECT_EQ(r.shard.count, c.count);
        } else {
            EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
        }
    }
}

TEST(ShardSlices, CoverTheRangeOnceAndDifferByOneAtMost)
{
    // Totals below the count leave slices empty: 1 terminal in 16 shards gives one slice of 1 and
    // fifteen of 0, and even an empty slice must start at next.
    const std::uint64_t totals[] = {0, 1, 7, 10, 1000, 10'001};
    const std::uint32_t counts[] = {1, 2, 3, 7, 16};
    for (std::uint64_t total : totals) {
        for (std::uint32_t count : counts) {
            SCOPED_TRACE(std::to_string(total) + " in " + std::to_string(count));
            std::int64_t next = 860000000000000;
            std::uint64_t smallest = total, largest = 0;
            for (std::uint32_t i = 0; i < count; ++i) {
                const loadrun::Slice s = loadrun::SliceOf(860000000000000, total, {i, count});
                EXPECT_EQ(s.firstImei, next);
                next += static_cast<std::int64_t>(s.terminals);
                smallest = std::min(smallest, s.terminals);
                largest = std::max(largest, s.terminals);
            }
            // next is now one past the last slice, so equality means that no terminal is left over
            // at the end.
            EXPECT_EQ(next, 860000000000000 + static_cast<std::int64_t>(total));
            EXPECT_LE(largest - smallest, 1u);
        }
    }
    // Counts near the top of the range do not wrap.
    const loadrun::Slice last = loadrun::SliceOf(1, 1ULL << 62, {6, 7});
    // Multiplying the total by the index would wrap here, since 6 * 2^62 is more than 64 bits
    // hold; the last slice must still end at 1 + 2^62.
    EXPECT_EQ(last.firstImei + static_cast<std::int64_t>(last.terminals), 1 + (1LL << 62));
}

TEST(DescriptorLimit, RefusesARunThatDoesNotFitNamingBothNumbers)
{
    // The first number is the one that counts: 960 terminals and 64 reserved descriptors make
    // exactly 1024, while 961 are refused although the hard limit is higher.
    const invocation::DescriptorLimit limit {1024, 4096, true};
    EXPECT_EQ(loadrun::DescriptorRefusal(960, limit), "");
    EXPECT_EQ(loadrun::DescriptorRefusal(961, limit),
        "961 terminals need 1025 file descriptors, but the limit is 1024 (hard limit 4096); "
        "raise it (ulimit -n) or split the run with --shard");
    // The flag has to decide before the numbers do, as a limit of 0 would otherwise refuse this
    // run.
    EXPECT_EQ(loadrun::DescriptorRefusal(1'000'000, {0, 0, false}), ""); // no such limit here
}

} // namespace
