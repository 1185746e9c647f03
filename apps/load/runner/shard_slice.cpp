/*
 * Turns a shard option such as "2/8" into an index and a count, and cuts the terminals into each
 * shard's run of consecutive numbers. SliceOf divides by the count and relies on the index being
 * below it; ParseShard refuses input that breaks either rule and explains why in the result's
 * error.
 */
#include "apps/load/runner/shard_slice.h"

#include <charconv>

namespace loadrun {

namespace {

std::optional<std::uint32_t> ReadCount(std::string_view text)
{
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also succeeds on "12x", so the end is checked to make sure the whole text was a
    // number.
    if (text.empty() || ec != std::errc {} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

ShardResult ParseShard(std::string_view text, const char *completionIndex)
{
    ShardResult result;
    const std::size_t slash = text.find('/');
    const std::optional<std::uint32_t> count
        = slash == std::string_view::npos ? std::nullopt : ReadCount(text.substr(slash + 1));
    if (!count || *count == 0) {
        result.error
            = "--shard: expected I/N or /N with N at least 1, not \"" + std::string(text) + "\"";
        return result;
    }
    std::optional<std::uint32_t> index;
    // "/8" leaves the index to completionIndex, which is consulted only in this form and may
    // otherwise be null.
    if (slash == 0) {
        if (!completionIndex) {
            result.error = "--shard " + std::string(text)
                + ": no shard index given and JOB_COMPLETION_INDEX is not set";
            return result;
        }
        index = ReadCount(completionIndex);
        if (!index) {
            result.error
                = "JOB_COMPLETION_INDEX: not a number: \"" + std::string(completionIndex) + "\"";
            return result;
        }
    } else {
        index = ReadCount(text.substr(0, slash));
        if (!index) {
            result.error = "--shard: expected I/N or /N with N at least 1, not \""
                + std::string(text) + "\"";
            return result;
        }
    }
    if (*index >= *count) {
        result.error = "--shard: index " + std::to_string(*index) + " is not below the count "
            + std::to_string(*count) + " (indexes count from 0)";
        return result;
    }
    result.shard = {*index, *count};
    return result;
}

// Neighbouring shards compute their shared boundary alike, so slices neither overlap nor leave
// gaps. Ten terminals over 3 shards give boundaries 0, 3, 6 and 10, hence sizes 3, 3 and 4.
Slice SliceOf(std::int64_t imeiStart, std::uint64_t terminals, Shard shard)
{
    // terminals * i / n without the product, which could wrap: with terminals = q n + r it is
    // q i + r i / n, and r i stays below 2^64.
    const std::uint64_t q = terminals / shard.count, r = terminals % shard.count;
    auto boundary = [&](std::uint64_t i) { return q * i + r * i / shard.count; };
    const std::uint64_t begin = boundary(shard.index), end = boundary(shard.index + 1ULL);
    return {imeiStart + static_cast<std::int64_t>(begin), end - begin};
}

} // namespace loadrun
