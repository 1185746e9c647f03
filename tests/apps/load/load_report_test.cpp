// The report's JSON: the keys other tools read, a lossless round trip, and a clear refusal for a
// file that is not one of our reports.
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apps/load/report/load_report.h"
#include "report_fixture.h"

using loadreport::ReportFromJson;
using loadreport::ReportToJson;
using nlohmann::json;

namespace {

// Gives the names at one level only, so nested objects need a call of their own. Comparing sets
// ignores the order of the keys but fails on an extra key as well as on a missing one.
std::set<std::string> Keys(const json &object)
{
    std::set<std::string> keys;
    for (const auto &item : object.items())
        keys.insert(item.key());
    return keys;
}

TEST(LoadReportJson, HasExactlyTheKeysOtherToolsRead)
{
    const json j = json::parse(ReportToJson(loadtest::SampleReport(3)));
    // There is no "storm" here: the sample has none, and the key is left out rather than written
    // empty. The storm test below covers its keys.
    EXPECT_EQ(Keys(j),
        (std::set<std::string> {"terminals", "frames_sent", "frames_dropped", "frames_received",
            "late_replies", "bytes_sent", "bytes_received", "reconnects", "outages",
            "offline_positions", "errors", "connect_ms", "rtt_ms", "late_rtt_ms", "series",
            "shard"}));
    // Every buffered position is accounted for: 24 uploaded and 6 dropped make 30.
    EXPECT_EQ(j["offline_positions"], (json {{"buffered", 30}, {"uploaded", 24}, {"dropped", 6}}));
    EXPECT_EQ(Keys(j["terminals"]), (std::set<std::string> {"target", "connected", "logged_in"}));
    EXPECT_EQ(j["terminals"]["logged_in"], 83);
    EXPECT_EQ(Keys(j["errors"]),
        (std::set<std::string> {
            "refused", "reset", "connect_timeout", "reply_timeout", "bad_check"}));
    // The three latencies share one shape, so a reader can treat them alike; the trace names the
    // one that failed.
    for (const char *latency : {"connect_ms", "rtt_ms", "late_rtt_ms"}) {
        SCOPED_TRACE(latency);
        EXPECT_EQ(Keys(j[latency]),
            (std::set<std::string> {"p50", "p90", "p99", "p999", "max", "histogram"}));
    }
    EXPECT_EQ(Keys(j["series"][0]),
        (std::set<std::string> {"time", "sent", "received", "errors", "rtt_ms"}));
    EXPECT_EQ(j["frames_sent"], 3007);
    EXPECT_EQ(j["late_replies"], 3);
    EXPECT_EQ(j["late_rtt_ms"]["histogram"]["count"], 3);
    EXPECT_EQ(j["errors"]["bad_check"], 7);
}

TEST(LoadReportJson, PercentilesAreMillisecondsFromTheHistogram)
{
    loadreport::Report r;
    for (std::uint64_t us = 1; us <= 100; ++us)
        r.rttMicros.Record(us); // below 128 µs every value has a bucket of its own
    const json j = json::parse(ReportToJson(r));
    // The 50th of the 100 values is 50 µs, written as 0.05 ms; the largest, 100 µs, becomes 0.1
    // ms.
    EXPECT_DOUBLE_EQ(j["rtt_ms"]["p50"].get<double>(), 0.05);
    EXPECT_DOUBLE_EQ(j["rtt_ms"]["p90"].get<double>(), 0.09);
    EXPECT_DOUBLE_EQ(j["rtt_ms"]["max"].get<double>(), 0.1);
    EXPECT_EQ(j["rtt_ms"]["histogram"]["count"], 100);
}

// Compares whole reports, so a field that is written but not read back, or the reverse, fails here
// as soon as the sample gives it a value other than its default.
TEST(LoadReportJson, ReadsBackWhatItWrote)
{
    const loadreport::Report original = loadtest::SampleReport(5);
    const loadreport::ReportResult read = ReportFromJson(ReportToJson(original), "r.json");
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.report, original);
}

// Reports written before late replies were kept apart, or offline positions counted, read as
// having none.
TEST(LoadReportJson, AReportWithoutLateRepliesReadsAsNone)
{
    // Builds the older form by removing the newer keys from a current report, so the rest of the
    // file stays valid.
    json older = json::parse(ReportToJson(loadtest::SampleReport(4)));
    older.erase("late_rtt_ms");
    older.erase("late_replies");
    older.erase("offline_positions");
    const loadreport::ReportResult read = ReportFromJson(older.dump(), "old.json");
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.report.lateRttMicros.TotalCount(), 0u);
    EXPECT_EQ(read.report.offline, loadreport::OfflineCounts {});
    // The histogram that was kept must come through unchanged: missing keys may not disturb the
    // others.
    EXPECT_EQ(read.report.rttMicros, loadtest::SampleReport(4).rttMicros);
}

// The recovery is counted against every terminal the storm reset: the time until half of them
// were back is the median only when all came back, and a share never reached is null.
std::vector<std::uint64_t> OneTo(std::uint64_t last)
{
    std::vector<std::uint64_t> values;
    for (std::uint64_t v = 1; v <= last; ++v)
        values.push_back(v);
    return values;
}

TEST(LoadReportJson, StormRecoveryIsTheTimeUntilAShareOfTheResetTerminalsIsBack)
{
    struct Case
    {
        const char *name;
        loadreport::StormRecovery storm;
        // Held as json so that one field can expect either a number of milliseconds or null.
        json p50, p99, all;
    };
    // Ranks count against all the terminals reset, not those that came back. With 2 of 4 back, p50
    // needs the 2nd recovery, 20 µs or 0.02 ms, while p99 needs the 4th and is null. With 99 of
    // 100 back, p99 is the 99th, 0.099 ms, and only "all" is null.
    const Case cases[] = {
        {"all back", loadtest::SampleStorm(4, {10, 20, 30, 40}), 0.02, 0.04, 0.04},
        {"half back", loadtest::SampleStorm(4, {10, 20}), 0.02, nullptr, nullptr},
        {"none back", loadtest::SampleStorm(4, {}), nullptr, nullptr, nullptr},
        {"99 of 100 back", loadtest::SampleStorm(100, OneTo(99)), 0.05, 0.099, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        loadreport::Report r = loadtest::SampleReport(2);
        r.storm = c.storm;
        const std::string text = ReportToJson(r);
        const json j = json::parse(text)["storm"];
        EXPECT_EQ(Keys(j),
            (std::set<std::string> {"at_s", "share", "affected", "logged_in_again", "refused",
                "connect_timeouts", "recovery_ms"}));
        EXPECT_EQ(j["affected"], c.storm.affected);
        EXPECT_EQ(j["logged_in_again"], c.storm.recoveryMicros.TotalCount());
        EXPECT_EQ(j["recovery_ms"]["p50"], c.p50);
        EXPECT_EQ(j["recovery_ms"]["p99"], c.p99);
        EXPECT_EQ(j["recovery_ms"]["all"], c.all);
        // A storm with shares never reached must also survive the round trip, so null may not make
        // the reader refuse the file.
        const loadreport::ReportResult read = ReportFromJson(text, "storm.json");
        ASSERT_EQ(read.error, "");
        EXPECT_EQ(read.report, r);
    }
    loadreport::Report withStorm = loadtest::SampleReport(2);
    withStorm.storm = loadtest::SampleStorm(4, {10, 20, 30, 40});
    json tooMany = json::parse(ReportToJson(withStorm));
    // Four recoveries are recorded, so a storm that reset only three terminals contradicts itself
    // and is refused.
    tooMany["storm"]["affected"] = 3;
    EXPECT_NE(ReportFromJson(tooMany.dump(), "a.json").error.find("storm"), std::string::npos);
}

TEST(LoadReportJson, RefusesWhatIsNotOneOfOurReports)
{
    struct Case
    {
        const char *name;
        std::string text;
        const char *errorPart;
    };
    // Each bad report is a valid one with a single change, so the error can only come from that
    // change.
    json missing = json::parse(ReportToJson(loadtest::SampleReport(1)));
    missing.erase("rtt_ms");
    json otherBuckets = json::parse(ReportToJson(loadtest::SampleReport(1)));
    // The row holds lowest, highest and count. 257 lies inside the bucket 256..259 and starts
    // none, so the row cannot be placed without shifting its values.
    otherBuckets["rtt_ms"]["histogram"]["buckets"][0] = json::array({257, 300, 1});
    json wrongCount = json::parse(ReportToJson(loadtest::SampleReport(1)));
    // The stated count must agree with the sum over the buckets, which catches a histogram that
    // was cut short or edited.
    wrongCount["connect_ms"]["histogram"]["count"] = 1;
    json negative = json::parse(ReportToJson(loadtest::SampleReport(1)));
    // Puts a string where a number belongs; despite the variable's name, no negative value is
    // tried.
    negative["frames_sent"] = "many";

    const Case cases[] = {
        {"not json", "{ frames", "a.json: not JSON"},
        {"missing key", missing.dump(), "rtt_ms"},
        {"other buckets", otherBuckets.dump(), "rtt_ms.histogram: bucket 257..300"},
        {"count", wrongCount.dump(), "connect_ms.histogram: count"},
        {"type", negative.dump(), "a.json: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const loadreport::ReportResult read = ReportFromJson(c.text, "a.json");
        // Looks for a part of the message only: enough to show that it names the file or the key
        // at fault, while the rest of the wording stays free to change.
        EXPECT_NE(read.error.find(c.errorPart), std::string::npos) << read.error;
    }
}

} // namespace
