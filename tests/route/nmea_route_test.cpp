// NMEA 0183 logs: RMC fixes with dates, the GGA fallback, void fixes, checksums, and the angles'
// degrees-and-minutes form.
#include "route/route.h"
#include "route_test_util.h"

#include <gtest/gtest.h>

namespace {

using routetest::Expected;
using routetest::Sentence;

// 1994-03-23 12:35:19 UTC, the date and time of the textbook sentences below.
constexpr double kTextbookTime = 764426119;
// The last two digits before the point belong to the minutes, so the field 4807.038 splits into 48
// degrees and 07.038 minutes, which makes 48.1173 degrees.
constexpr double kTextbookLat = 48 + 7.038 / 60;
// Longitude fields have three degree digits: 01131.000 is 11 degrees and 31 minutes, about
// 11.516667 degrees.
constexpr double kTextbookLon = 11 + 31.0 / 60;

// Puts CR LF after each sentence, the last included, as NMEA 0183 does. The reader therefore has
// to keep the CR out of the last field and out of the checksum.
std::string Lines(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\r\n";
    return text;
}

TEST(NmeaRoute, ReadsTextbookSentencesWithTheirPublishedChecksums)
{
    // The time field 123519 and the date field 230394 together give a full Unix time.
    const auto rmc = route::ReadRouteText(
        "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n", "log");
    routetest::ExpectPoints(rmc, {{kTextbookLon, kTextbookLat, kTextbookTime}});
    EXPECT_TRUE(rmc.route.warnings.empty());

    // GGA carries no date, so its time counts from midnight: 12:35:19 is 45319 seconds. This text
    // also ends in a bare LF, where the RMC one ends in CR LF.
    const auto gga = route::ReadRouteText(
        "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\n", "log");
    routetest::ExpectPoints(gga, {{kTextbookLon, kTextbookLat, 12 * 3600 + 35 * 60 + 19}});
}

// A log and the points it must give. The points name longitude first, while the sentences put
// latitude first, so the two are easy to swap when adding a case. Warnings are not compared.
struct GoodLog
{
    std::string name;
    std::vector<std::string> lines;
    std::vector<Expected> points;
};

TEST(NmeaRoute, ReadsGoodLogs)
{
    const std::string gsa = Sentence("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1");
    // South and west turn the sign: 3352.1280,S is -(33 + 52.128 / 60) = -33.8688. Minutes are
    // split off from the right, so the short field 107.5 is 1 degree 7.5 minutes, or 1.125. Times
    // without a date gain 86400 when the clock falls back past midnight: 235958 is 86398 and the
    // following 000002 is 86402.
    const std::vector<GoodLog> cases {
        {"hemispheres S and W, fractional seconds, 2000s date",
            {Sentence("GNRMC,083559.25,A,3352.1280,S,15112.6000,W,0.0,0.0,160124,,,A")},
            {{-(151 + 12.6 / 60), -(33 + 52.128 / 60), 1705394159.25}}},
        {"other sentences ignored, RMC in order",
            {gsa, Sentence("GPRMC,000000,A,3954.000,N,11624.000,E,,,010100,,"),
                Sentence("GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00"),
                Sentence("GPRMC,000001,A,3954.060,N,11624.060,E,,,010100,,")},
            {{116.4, 39.9, 946684800}, {116.401, 39.901, 946684801}}},
        {"void RMC skipped, GGA beside RMC not used",
            {Sentence("GPRMC,120000,V,,,,,,,010324,,"),
                Sentence("GPGGA,120001,0100.000,N,00200.000,E,1,05,1.0,10,M,,M,,"),
                Sentence("GPRMC,120001,A,0100.000,N,00200.000,E,,,010324,,")},
            {{2, 1, 1709294401}}},
        {"GGA when no RMC, quality 0 skipped, DGPS kept",
            {Sentence("GNGGA,235959,0100.000,N,00200.000,E,0,00,,,M,,M,,"),
                Sentence("GNGGA,235959,0100.000,N,00200.000,E,2,05,1.0,10,M,,M,,"),
                Sentence("GPGGA,000001.5,0101.000,N,00201.000,E,1,05,1.0,10,M,,M,,")},
            // Midnight passes between them: the second is a day later, not a day earlier.
            {{2, 1, 86399}, {2 + 1.0 / 60, 1 + 1.0 / 60, 86401.5}}},
        {"RMC without date gives the time of day",
            {Sentence("GPRMC,010203,A,0000.000,N,00000.000,E,,,,,")}, {{0, 0, 3723}}},
        {"RMC without dates goes on across midnight as GGA does",
            {Sentence("GPRMC,235958,A,0100.000,N,00200.000,E,,,,,"),
                Sentence("GPRMC,000002,A,0100.000,N,00200.000,E,,,,,"),
                Sentence("GPRMC,000003,A,0100.000,N,00200.000,E,,,,,")},
            {{2, 1, 86398}, {2, 1, 86402}, {2, 1, 86403}}},
        {"RMC without time has no time", {Sentence("GPRMC,,A,0000.000,N,00000.000,E,,,010100,,")},
            {{0, 0, {}}}},
        {"lower-case checksum and no checksum both fine",
            {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6a",
                "$GPRMC,123520,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"},
            {{kTextbookLon, kTextbookLat, kTextbookTime},
                {kTextbookLon, kTextbookLat, kTextbookTime + 1}}},
        {"blank lines and indentation",
            {"", "   " + Sentence("GPRMC,000000,A,9000.000,S,18000.000,W,,,311299,,"), "  "},
            {{-180, -90, 946598400}}},
        {"degrees written with fewer digits",
            {Sentence("GPRMC,000000,A,107.5,N,207.5,E,,,010180,,")}, {{2.125, 1.125, 315532800}}},
        {"1999 from a two-digit year",
            {Sentence("GPRMC,000000,A,0000.000,N,00000.000,E,,,010199,,")}, {{0, 0, 915148800}}},
    };
    // A failed assertion inside ExpectPoints leaves that helper and not this loop, so the later
    // cases still run, and the trace names the one that failed.
    for (const GoodLog &c : cases) {
        SCOPED_TRACE(c.name);
        routetest::ExpectPoints(route::ReadRouteText(Lines(c.lines), "log"), c.points);
    }
}

TEST(NmeaRoute, SkipsAndCountsWrongChecksums)
{
    const std::string good = Sentence("GPRMC,000000,A,0100.000,N,00200.000,E,,,010100,,");
    const std::string wrongDigit = "$GPRMC,000001,A,0100.000,N,00200.000,E,,,010100,,*00";
    std::string corrupted = Sentence("GPRMC,000002,A,0100.000,N,00200.000,E,,,010100,,");
    // Index 20 is the decimal point of 0100.000, so the latitude turns into 01009000. That could
    // not be read as a position either, yet the sentence must count as a wrong checksum: the sum
    // is judged before the fields.
    corrupted[20] = '9'; // one byte changed in transit
    // A '*' promises two hexadecimal digits. When they are malformed or too few, as here and in
    // the next one, the sentence is refused, unlike one with no '*' at all, which is accepted.
    const std::string notHex = "$GPRMC,000003,A,0100.000,N,00200.000,E,,,010100,,*G1";
    const std::string oneDigit = "$GPRMC,000004,A,0100.000,N,00200.000,E,,,010100,,*1";
    // Checksums count for sentences that hold no position too, so this one adds to the total.
    const std::string badOther = "$GPGSV,1,1,00*00";

    // The same good sentence stands first and last: reading goes on after the bad ones, and equal
    // points are both kept. The other five make up the count in the warning.
    const auto result = route::ReadRouteText(
        Lines({good, wrongDigit, corrupted, notHex, oneDigit, badOther, good}), "drive.nmea");
    routetest::ExpectPoints(result, {{2, 1, 946684800}, {2, 1, 946684800}});
    EXPECT_EQ(result.route.warnings,
        std::vector<std::string> {"drive.nmea: 5 sentences with a wrong checksum skipped"});

    // With a count of one the message uses the singular.
    const auto one = route::ReadRouteText(Lines({good, badOther}), "a.nmea");
    EXPECT_EQ(one.route.warnings,
        std::vector<std::string> {"a.nmea: 1 sentence with a wrong checksum skipped"});
}

TEST(NmeaRoute, CountsPositionSentencesThatCannotBeRead)
{
    // Sentence() gives these a correct checksum, so what refuses them is the field named beside
    // each. Values are not carried over or clamped: 0160.000 is not taken as 2 degrees. An empty
    // time is accepted in the good logs, but a time of four digits is not.
    const std::vector<std::string> unreadable {
        Sentence("GPRMC,000000,A,0100.000,X,00200.000,E,,,010100,,"), // hemisphere
        Sentence("GPRMC,000000,A,0160.000,N,00200.000,E,,,010100,,"), // 60 minutes
        Sentence("GPRMC,000000,A,9100.000,N,00200.000,E,,,010100,,"), // beyond the pole
        Sentence("GPRMC,000000,A,0100.000,N,18100.000,E,,,010100,,"), // beyond 180
        Sentence("GPRMC,000000,A,-100.000,N,00200.000,E,,,010100,,"), // sign
        Sentence("GPRMC,000000,A,01e2,N,00200.000,E,,,010100,,"), // exponent
        Sentence("GPRMC,000000,A,,N,00200.000,E,,,010100,,"), // empty latitude
        Sentence("GPRMC,000000,A,0100.000,N,00200.000,E,,,310200,,"), // 31 February
        Sentence("GPRMC,250000,A,0100.000,N,00200.000,E,,,010100,,"), // hour 25
        Sentence("GPRMC,0000,A,0100.000,N,00200.000,E,,,010100,,"), // short time
        Sentence("GPRMC,000000x,A,0100.000,N,00200.000,E,,,010100,,"), // junk after time
        Sentence("GPRMC,000000,X,0100.000,N,00200.000,E,,,010100,,"), // status
        Sentence("GPRMC,000000,A,0100.000,N,00200.000,E"), // cut short
    };
    // One second later than the readable times above, so the expected 946684801 shows that the
    // surviving point comes from this sentence.
    const std::string good = Sentence("GPRMC,000001,A,0100.000,N,00200.000,E,,,010100,,");
    std::vector<std::string> lines = unreadable;
    lines.push_back(good);
    const auto result = route::ReadRouteText(Lines(lines), "log");
    routetest::ExpectPoints(result, {{2, 1, 946684801}});
    EXPECT_EQ(result.route.warnings,
        std::vector<std::string> {"log: 13 RMC/GGA sentences that could not be read skipped"});
}

// A log that yields no point is an error, and what was skipped is told in the error text, because
// ExpectError requires the warnings to be empty.
TEST(NmeaRoute, RefusesLogsWithoutAFix)
{
    const std::string voidRmc = Sentence("GPRMC,000000,V,,,,,,,010100,,");
    // Quality 0, the field after the empty position, marks a GGA without a fix. Its empty
    // coordinates therefore do not count as unreadable.
    const std::string noFixGga = Sentence("GPGGA,000000,,,,,0,00,,,M,,M,,");
    const std::string bad = "$GPRMC,000001,A,0100.000,N,00200.000,E,,,010100,,*00";
    routetest::ExpectError(route::ReadRouteText(Lines({voidRmc, voidRmc}), "log"),
        "log: no RMC or GGA fix in the NMEA log (skipped: 2 sentences without a fix)");
    // Wrong checksums are named before sentences without a fix, whatever their order in the log.
    routetest::ExpectError(route::ReadRouteText(Lines({noFixGga, bad}), "log"),
        "log: no RMC or GGA fix in the NMEA log (skipped: 1 sentence with a wrong checksum, "
        "1 sentence without a fix)");
    // Nothing was skipped for a reason worth counting, so the message has no part in parentheses.
    routetest::ExpectError(route::ReadRouteText(Lines({Sentence("GPGSV,1,1,00")}), "log"),
        "log: no RMC or GGA fix in the NMEA log");
    // RMC present but void: the GGA beside it is not used either.
    routetest::ExpectError(
        route::ReadRouteText(
            Lines({voidRmc, Sentence("GPGGA,000000,0100.000,N,00200.000,E,1,05,1.0,10,M,,M,,")}),
            "log"),
        "log: no RMC or GGA fix in the NMEA log (skipped: 1 sentence without a fix)");
}

} // namespace
