/*
 * Converts a Report to JSON and back. Histograms travel as raw microsecond buckets, while the
 * millisecond percentiles beside them are derived for readers and ignored when a report is read.
 * Reading rebuilds each histogram and checks its bucket bounds and its count, so reports can be
 * added and their percentiles computed again without loss. Helpers signal trouble by throwing;
 * ReportFromJson catches both their ReadError and the JSON library's exceptions and turns them
 * into one error text.
 */
#include "apps/load/report/load_report.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace loadreport {

namespace {

using nlohmann::json;

// Keeps the fraction: 1234 microseconds become 1.234.
double Millis(std::uint64_t micros)
{
    return static_cast<double>(micros) / 1000.0;
}

// Empty buckets are left out, so the size follows the spread of the values and not their number.
// The count repeats the sum of the buckets, which lets HistogramFrom notice a damaged list.
json HistogramJson(const LogHistogram &histogram)
{
    json buckets = json::array();
    for (const LogHistogram::Bucket &b : histogram.NonEmptyBuckets())
        buckets.push_back(json::array({b.lowest, b.highest, b.count}));
    return json {{"unit", "us"}, {"count", histogram.TotalCount()}, {"max", histogram.Max()},
        {"buckets", std::move(buckets)}};
}

json LatencyJson(const LogHistogram &histogram)
{
    return json {{"p50", Millis(histogram.ValueAtQuantile(0.50))},
        {"p90", Millis(histogram.ValueAtQuantile(0.90))},
        {"p99", Millis(histogram.ValueAtQuantile(0.99))},
        {"p999", Millis(histogram.ValueAtQuantile(0.999))}, {"max", Millis(histogram.Max())},
        {"histogram", HistogramJson(histogram)}};
}

// Thrown only inside this file, so a malformed report becomes one error text.
struct ReadError
{
    std::string what;
};

// Takes the object that encloses the histogram, such as connect_ms, and uses where only for error
// texts. A missing key or a wrong type leaves as a JSON exception, so call it only inside the try
// block of ReportFromJson.
LogHistogram HistogramFrom(const json &latency, const std::string &where)
{
    const json &h = latency.at("histogram");
    if (h.at("unit").get<std::string>() != "us")
        throw ReadError {where + ".histogram: unit is not \"us\""};
    LogHistogram histogram;
    for (const json &b : h.at("buckets")) {
        if (!b.is_array() || b.size() != 3)
            throw ReadError {where + ".histogram: a bucket is not [lowest, highest, count]"};
        const auto lowest = b[0].get<std::uint64_t>();
        const auto highest = b[1].get<std::uint64_t>();
        // Both bounds must match this program's bucket layout, otherwise the counts would land in
        // buckets of a different width. AddBucket rejects a lowest value that starts no bucket,
        // and the second test compares the upper end. The bucket may already have been added when
        // that test fails, but the throw discards the whole histogram.
        if (!histogram.AddBucket(lowest, b[2].get<std::uint64_t>())
            || LogHistogram::HighestOf(LogHistogram::IndexOf(lowest)) != highest)
            throw ReadError {where + ".histogram: bucket " + std::to_string(lowest) + ".."
                + std::to_string(highest) + " has other bounds than this program's"};
    }
    // AddBucket leaves the maximum alone, and ValueAtRank caps its answers at it. Without this
    // step every percentile of a histogram read from a file would be 0.
    histogram.RaiseMax(h.at("max").get<std::uint64_t>());
    if (histogram.TotalCount() != h.at("count").get<std::uint64_t>())
        throw ReadError {where + ".histogram: count does not match its buckets"};
    return histogram;
}

// Null says that the fraction was never reached, which a 0 would turn into an instant recovery.
json MillisOrNull(std::optional<std::uint64_t> micros)
{
    return micros ? json(Millis(*micros)) : json(nullptr);
}

// The logged_in_again figure and the three times are computed here from the histogram, so
// StormFrom does not read them back.
json StormJson(const StormRecovery &s)
{
    return json {{"at_s", s.atSeconds}, {"share", s.share}, {"affected", s.affected},
        {"logged_in_again", s.recoveryMicros.TotalCount()}, {"refused", s.refused},
        {"connect_timeouts", s.connectTimeouts},
        {"recovery_ms",
            {{"p50", MillisOrNull(s.MicrosUntil(0.5))}, {"p99", MillisOrNull(s.MicrosUntil(0.99))},
                {"all", MillisOrNull(s.MicrosUntil(1.0))},
                {"histogram", HistogramJson(s.recoveryMicros)}}}};
}

StormRecovery StormFrom(const json &j)
{
    StormRecovery s;
    s.atSeconds = j.at("at_s").get<double>();
    s.share = j.at("share").get<double>();
    s.affected = j.at("affected").get<std::uint64_t>();
    s.refused = j.at("refused").get<std::uint64_t>();
    s.connectTimeouts = j.at("connect_timeouts").get<std::uint64_t>();
    s.recoveryMicros = HistogramFrom(j.at("recovery_ms"), "storm.recovery_ms");
    // A terminal counts as recovered at most once, so a larger total cannot come from a real
    // storm, and it would distort the ranks in MicrosUntil.
    if (s.recoveryMicros.TotalCount() > s.affected)
        throw ReadError {"storm: more terminals logged in again than were affected"};
    return s;
}

} // namespace

// The rank is taken over all affected terminals, not just those that came back. With 10 affected
// and a fraction of 0.5 the rank is 5: if only 4 logged in again there is no answer, and if 6 did
// it is the time of the fifth.
std::optional<std::uint64_t> StormRecovery::MicrosUntil(double fraction) const
{
    const auto rank
        = static_cast<std::uint64_t>(std::ceil(fraction * static_cast<double>(affected)));
    // Without the test for 0 affected, the rank would be 0 and the empty histogram would answer 0
    // instead of nothing.
    if (affected == 0 || rank > recoveryMicros.TotalCount())
        return std::nullopt;
    return recoveryMicros.ValueAtRank(rank);
}

std::string ReportToJson(const Report &r)
{
    json series = json::array();
    for (const SeriesPoint &p : r.series) {
        series.push_back(
            {{"time", p.time}, {"sent", p.sent}, {"received", p.received}, {"errors", p.errors},
                {"rtt_ms",
                    {{"p50", Millis(p.rttMicros.ValueAtQuantile(0.50))},
                        {"p99", Millis(p.rttMicros.ValueAtQuantile(0.99))},
                        {"histogram", HistogramJson(p.rttMicros)}}}});
    }
    json ranges = json::array();
    for (const auto &[first, last] : r.shard.imeiRanges)
        ranges.push_back(json::array({first, last}));

    // The library keeps object keys sorted, so the text lists them alphabetically and not in the
    // order written here. The late_replies figure is taken from its histogram, so the two cannot
    // disagree.
    json j {
        {"terminals",
            {{"target", r.targetTerminals}, {"connected", r.connectedTerminals},
                {"logged_in", r.loggedInTerminals}}},
        {"frames_sent", r.framesSent},
        {"frames_dropped", r.framesDropped},
        {"frames_received", r.framesReceived},
        {"late_replies", r.lateRttMicros.TotalCount()},
        {"bytes_sent", r.bytesSent},
        {"bytes_received", r.bytesReceived},
        {"reconnects", r.reconnects},
        {"outages", r.outages},
        {"offline_positions",
            {{"buffered", r.offline.buffered}, {"uploaded", r.offline.uploaded},
                {"dropped", r.offline.dropped}}},
        {"errors",
            {{"refused", r.errors.refused}, {"reset", r.errors.reset},
                {"connect_timeout", r.errors.connectTimeout},
                {"reply_timeout", r.errors.replyTimeout}, {"bad_check", r.errors.badCheck}}},
        {"connect_ms", LatencyJson(r.connectMicros)},
        {"rtt_ms", LatencyJson(r.rttMicros)},
        {"late_rtt_ms", LatencyJson(r.lateRttMicros)},
        {"series", std::move(series)},
        {"shard",
            {{"count", r.shard.count}, {"indexes", r.shard.indexes},
                {"imei_ranges", std::move(ranges)}}},
    };
    // The key is absent without a storm, and ReportFromJson relies on that to leave the optional
    // empty.
    if (r.storm)
        j["storm"] = StormJson(*r.storm);
    return j.dump(2) + "\n";
}

// Check error before using report: reading stops at the first problem, and the fields filled until
// then stay in the result.
ReportResult ReportFromJson(std::string_view text, std::string_view name)
{
    ReportResult result;
    const std::string prefix = std::string(name) + ": ";
    // With exceptions turned off, a syntax error comes back as a discarded value, which is tested
    // before any key is looked up.
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        result.error = prefix + "not JSON";
        return result;
    }
    try {
        Report &r = result.report;
        r.targetTerminals = j.at("terminals").at("target").get<std::uint64_t>();
        r.connectedTerminals = j.at("terminals").at("connected").get<std::uint64_t>();
        r.loggedInTerminals = j.at("terminals").at("logged_in").get<std::uint64_t>();
        r.framesSent = j.at("frames_sent").get<std::uint64_t>();
        r.framesReceived = j.at("frames_received").get<std::uint64_t>();
        // Keys that older reports lack fall back to 0 or stay at their defaults, while at() makes
        // the others mandatory.
        r.framesDropped = j.value("frames_dropped", std::uint64_t {0});
        r.bytesSent = j.at("bytes_sent").get<std::uint64_t>();
        r.bytesReceived = j.at("bytes_received").get<std::uint64_t>();
        r.reconnects = j.at("reconnects").get<std::uint64_t>();
        r.outages = j.value("outages", std::uint64_t {0});
        if (j.contains("offline_positions")) {
            const json &o = j.at("offline_positions");
            // Filled by position, so the order must follow the declaration of OfflineCounts:
            // buffered, uploaded, dropped. The same holds for the error counts and the series
            // points below.
            r.offline = {o.at("buffered").get<std::uint64_t>(),
                o.at("uploaded").get<std::uint64_t>(), o.at("dropped").get<std::uint64_t>()};
        }
        const json &e = j.at("errors");
        r.errors = {e.at("refused").get<std::uint64_t>(), e.at("reset").get<std::uint64_t>(),
            e.at("connect_timeout").get<std::uint64_t>(),
            e.at("reply_timeout").get<std::uint64_t>(), e.at("bad_check").get<std::uint64_t>()};
        r.connectMicros = HistogramFrom(j.at("connect_ms"), "connect_ms");
        r.rttMicros = HistogramFrom(j.at("rtt_ms"), "rtt_ms");
        if (j.contains("late_rtt_ms"))
            r.lateRttMicros = HistogramFrom(j.at("late_rtt_ms"), "late_rtt_ms");
        for (const json &p : j.at("series")) {
            r.series.push_back({p.at("time").get<std::int64_t>(), p.at("sent").get<std::uint64_t>(),
                p.at("received").get<std::uint64_t>(), p.at("errors").get<std::uint64_t>(),
                HistogramFrom(p.at("rtt_ms"), "series.rtt_ms")});
        }
        const json &s = j.at("shard");
        r.shard.count = s.at("count").get<std::uint32_t>();
        // Replaces the default list {0}, so a merged report keeps just the indexes it names.
        r.shard.indexes = s.at("indexes").get<std::vector<std::uint32_t>>();
        r.shard.imeiRanges.clear();
        for (const json &range : s.at("imei_ranges"))
            r.shard.imeiRanges.emplace_back(
                range.at(0).get<std::int64_t>(), range.at(1).get<std::int64_t>());
        if (j.contains("storm"))
            r.storm = StormFrom(j.at("storm"));
    } catch (const ReadError &e) {
        result.error = prefix + e.what;
    } catch (const json::exception &e) {
        // nlohmann names the key in its message ("key 'rtt_ms' not found").
        result.error = prefix + e.what();
    }
    return result;
}

} // namespace loadreport
