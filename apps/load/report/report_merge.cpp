/*
 * Sums reports into one and detects inputs that must not be summed. SharedTerminals compares the
 * IMEI ranges of each pair of reports and returns the reason for a refusal; MergeReports does not
 * check this itself, so a caller has to ask first. MergeReports adds the totals directly and
 * gathers the per-second points in a map keyed by time, which is turned into the sorted series at
 * the end.
 */
#include "apps/load/report/report_merge.h"

#include <algorithm>
#include <map>

namespace loadreport {

namespace {

// "shard 1/4" when both reports hold that shard of the same count; the likeliest mistake, named.
std::string SharedShardText(const ShardInfo &a, const ShardInfo &b)
{
    // Indexes can only be compared when both runs were split the same way, and an unsplit run has
    // no shard worth naming. The caller's message then goes without this part.
    if (a.count != b.count || a.count < 2)
        return {};
    for (const std::uint32_t index : a.indexes)
        if (std::find(b.indexes.begin(), b.indexes.end(), index) != b.indexes.end())
            return " (shard " + std::to_string(index) + "/" + std::to_string(a.count) + " in both)";
    return {};
}

} // namespace

std::string SharedTerminals(
    const std::vector<Report> &reports, const std::vector<std::string> &names)
{
    // names must be at least as long as reports. Each pair is looked at once, and the first
    // overlap found ends the search.
    for (std::size_t i = 0; i < reports.size(); ++i) {
        for (std::size_t j = i + 1; j < reports.size(); ++j) {
            for (const auto &[firstA, lastA] : reports[i].shard.imeiRanges) {
                for (const auto &[firstB, lastB] : reports[j].shard.imeiRanges) {
                    // Both ends belong to a range, so ranges that share a single IMEI overlap. For
                    // 100-199 and 150-249 neither test holds, and the message names the larger
                    // first and the smaller last: 150-199.
                    if (firstA > lastB || firstB > lastA)
                        continue;
                    return names[i] + " and " + names[j] + " both played IMEIs "
                        + std::to_string(std::max(firstA, firstB)) + "-"
                        + std::to_string(std::min(lastA, lastB))
                        + SharedShardText(reports[i].shard, reports[j].shard)
                        + ": merged, every count of those terminals would be doubled";
                }
            }
        }
    }
    return {};
}

Report MergeReports(const std::vector<Report> &reports)
{
    Report sum;
    // Whatever a new Report holds for its own shard is cleared, so that only the inputs decide the
    // count and the indexes.
    sum.shard.count = 0;
    sum.shard.indexes.clear();
    std::map<std::int64_t, SeriesPoint> seconds;
    for (const Report &r : reports) {
        sum.targetTerminals += r.targetTerminals;
        sum.connectedTerminals += r.connectedTerminals;
        sum.loggedInTerminals += r.loggedInTerminals;
        sum.framesSent += r.framesSent;
        sum.framesReceived += r.framesReceived;
        sum.framesDropped += r.framesDropped;
        sum.bytesSent += r.bytesSent;
        sum.bytesReceived += r.bytesReceived;
        sum.reconnects += r.reconnects;
        sum.outages += r.outages;
        sum.offline.buffered += r.offline.buffered;
        sum.offline.uploaded += r.offline.uploaded;
        sum.offline.dropped += r.offline.dropped;
        sum.errors.refused += r.errors.refused;
        sum.errors.reset += r.errors.reset;
        sum.errors.connectTimeout += r.errors.connectTimeout;
        sum.errors.replyTimeout += r.errors.replyTimeout;
        sum.errors.badCheck += r.errors.badCheck;
        sum.connectMicros.Add(r.connectMicros);
        sum.rttMicros.Add(r.rttMicros);
        sum.lateRttMicros.Add(r.lateRttMicros);
        if (r.storm) {
            // The shards of one run storm at the same second of their runs: the recoveries add
            // as the terminals do, and the times until 50 %, 99 % and all are read again from
            // the sum.
            if (!sum.storm)
                sum.storm = StormRecovery {r.storm->atSeconds, r.storm->share, 0, 0, 0, {}};
            // The storm's time and share come from the first report that has one; from here on
            // only the counts and the recovery histogram add up.
            sum.storm->affected += r.storm->affected;
            sum.storm->refused += r.storm->refused;
            sum.storm->connectTimeouts += r.storm->connectTimeouts;
            sum.storm->recoveryMicros.Add(r.storm->recoveryMicros);
        }
        for (const SeriesPoint &p : r.series) {
            // The first report with this second creates the entry, later ones add to it. A second
            // that only some reports cover is kept with what those had.
            SeriesPoint &s = seconds[p.time];
            s.time = p.time;
            s.sent += p.sent;
            s.received += p.received;
            s.errors += p.errors;
            s.rttMicros.Add(p.rttMicros);
        }
        // The count says how many parts the run was split into, so it is not added: shards 0 and 1
        // of 4 still give 4.
        sum.shard.count = std::max(sum.shard.count, r.shard.count);
        sum.shard.indexes.insert(
            sum.shard.indexes.end(), r.shard.indexes.begin(), r.shard.indexes.end());
        sum.shard.imeiRanges.insert(
            sum.shard.imeiRanges.end(), r.shard.imeiRanges.begin(), r.shard.imeiRanges.end());
    }
    // The map iterates by ascending time, which the page relies on when it takes the first point
    // as its origin.
    for (auto &[time, point] : seconds)
        sum.series.push_back(std::move(point));
    // Sorted, so merging in any order gives the same report.
    std::sort(sum.shard.indexes.begin(), sum.shard.indexes.end());
    std::sort(sum.shard.imeiRanges.begin(), sum.shard.imeiRanges.end());
    return sum;
}

} // namespace loadreport
