// Reading routes as a whole: the format told by content, not name; files on disk and the ones that
// cannot be read; the number and time readers every format relies on.
#include "route/civil_time.h"
#include "route/route.h"
#include "route/text_fields.h"
#include "route_test_util.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using routetest::Expected;

TEST(RouteText, FormatIsToldByContentNotName)
{
    // The body has eleven commas. Read as a line of CSV it is twelve fields, the number in the
    // last error of this test.
    const std::string nmea
        = routetest::Sentence("GPRMC,000000,A,0100.000,N,00200.000,E,,,010100,,");
    // Blank lines and spaces ahead of the '$' do not hide the format, and neither does the .csv
    // name.
    routetest::ExpectPoints(
        route::ReadRouteText("\n\n  " + nmea + "\n", "route.csv"), {{2, 1, 946684800}});
    const route::RouteResult gpx
        = route::ReadRouteText("<gpx><wpt lat=\"1\" lon=\"2\"/></gpx>", "route.nmea");
    // Support for GPX can be absent. The content must still be recognised as GPX then, and refused
    // as such, not read as a malformed CSV.
    if (route::ReadsGpx())
        routetest::ExpectPoints(gpx, {{2, 1, {}}});
    else
        EXPECT_TRUE(gpx.error.starts_with("route.nmea: GPX routes are not read")) << gpx.error;
    routetest::ExpectPoints(route::ReadRouteText("3,4\n", "route.gpx"), {{3, 4, {}}});
    // A CSV comment is not skipped in search of a '$': this is a CSV whose third line is bad.
    routetest::ExpectError(route::ReadRouteText("# log\n1,2\n" + nmea + "\n", "x"),
        "x:3: 12 fields; expected longitude,latitude[,seconds]");
}

// GoogleTest builds a new fixture object for each test, so files written by one test do not share
// a folder object with another.
class RouteFile : public ::testing::Test
{
protected:
    testsupport::TemporaryFolder folder_;
};

TEST_F(RouteFile, ReadsAFileAndNamesItInMessages)
{
    const std::string path = folder_.Write("drive.txt", "1,2,0\n3,4,1\n");
    routetest::ExpectPoints(route::ReadRouteFile(path), {{1, 2, 0}, {3, 4, 1}});
    const std::string bad = folder_.Write("bad.txt", "1,2\n1\n");
    routetest::ExpectError(route::ReadRouteFile(bad),
        bad + ":2: missing latitude; expected longitude,latitude[,seconds]");
    // A file without content is an error, not a route with zero points.
    const std::string empty = folder_.Write("empty.csv", "");
    routetest::ExpectError(route::ReadRouteFile(empty),
        empty + ": no point in the file (only blank or # lines, or a header)");
}

TEST_F(RouteFile, OpensANameGivenInUtf8)
{
    // Hangul has no form in code page 1252 nor in 936: on Windows the name must be opened by its
    // UTF-16 form, not through the ANSI code page.
    const std::filesystem::path path = folder_.Path() / u8"路线-지도.csv";
    // The temporary stream is destroyed at the end of this condition, which flushes and closes the
    // file before it is read below. Where the name cannot be created the test is skipped, since
    // the reader has not been tried yet.
    if (!(std::ofstream(path, std::ios::binary) << "1,2\n"))
        GTEST_SKIP() << "no such name can be made here (wine needs a UTF-8 Unix locale for it)";
    // In C++20 u8string() gives char8_t, while ReadRouteFile takes a std::string, so the bytes are
    // copied one by one. Using path.string() instead would convert to the ANSI code page on
    // Windows and lose the name.
    const std::u8string utf8 = path.u8string();
    routetest::ExpectPoints(
        route::ReadRouteFile(std::string(utf8.begin(), utf8.end())), {{1, 2, {}}});
}

TEST_F(RouteFile, ReadsAFileLargerThanOneBuffer)
{
    // The lines are 17 to 21 bytes long and come to 408890 bytes. As the lengths vary, reads in
    // blocks will cut some lines in the middle, and a cut line must be joined again.
    std::string content;
    for (int i = 0; i < 20000; ++i)
        content += "116.397,39.908," + std::to_string(i) + "\n";
    const route::RouteResult result = route::ReadRouteFile(folder_.Write("long.csv", content));
    ASSERT_EQ(result.error, "");
    // A line lost or split at a block's edge would change this count. It also makes sure that
    // back() below has a point to return.
    ASSERT_EQ(result.route.points.size(), 20000u);
    EXPECT_EQ(result.route.points.back().time, 19999);
}

TEST_F(RouteFile, RefusesFilesThatCannotBeRead)
{
    const std::string missing = (folder_.Path() / "missing.csv").string();
    routetest::ExpectError(
        route::ReadRouteFile(missing), missing + ": cannot be opened: No such file or directory");
    // On Linux a folder can be opened for reading and fails at the first read, so it needs a
    // message of its own.
    routetest::ExpectError(route::ReadRouteFile(folder_.Path().string()),
        folder_.Path().string() + ": is a folder, not a file");
}

TEST(RouteNumbers, ReadNumberTakesOnlyWholeFiniteDecimals)
{
    // Spaces and tabs around the number and one leading sign are allowed, but the rest must be
    // used up: 12abc is refused, not read as 12. 1e400 is beyond the range of a double and gives
    // nothing instead of infinity.
    const std::vector<std::pair<std::string, std::optional<double>>> cases {
        {"0", 0},
        {"-0.5", -0.5},
        {"+2", 2},
        {" \t3.25 ", 3.25},
        {"1e3", 1000},
        {".5", 0.5},
        {"5.", 5},
        {"", {}},
        {" ", {}},
        {"+", {}},
        {"-", {}},
        {"1,5", {}},
        {"1 5", {}},
        {"nan", {}},
        {"inf", {}},
        {"-infinity", {}},
        {"0x1p3", {}},
        {"1e400", {}},
        {"++1", {}},
        {"+-1", {}},
        {"1.2.3", {}},
        {"12abc", {}},
    };
    for (const auto &[text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(route::ReadNumber(text), value);
    }
}

// An offset is subtracted to reach UTC: 12:34:56-05:30 is 18:04:56 UTC, 19800 seconds after
// 12:34:56Z. A time without a zone is taken as UTC. Second 60 is accepted and equals the next
// minute's start, while 61 is refused.
TEST(RouteTimes, ReadIsoTimeKnownAnswers)
{
    // Answers from Python's datetime.fromisoformat(...).timestamp().
    const std::vector<std::pair<std::string, std::optional<double>>> cases {
        {"1970-01-01T00:00:00Z", 0},
        {"1969-12-31T23:59:59Z", -1},
        {"1994-03-23T12:35:19Z", 764426119},
        {"2000-01-01T00:00:00Z", 946684800},
        {"2024-02-29T23:59:59Z", 1709251199},
        {"2100-03-01T00:00:00Z", 4107542400},
        {"2026-12-16T08:00:00+08:00", 1797379200},
        {"2026-12-16T08:00:00+0800", 1797379200},
        {"2026-12-16T08:00:00+08", 1797379200},
        {"2024-03-01T12:34:56-05:30", 1709316296},
        {"2024-03-01t12:34:56.5z", 1709296496.5},
        {"2024-03-01 12:34:56", 1709296496},
        {"2024-03-01T12:34:56.123456789Z", 1709296496.123456789},
        {"2016-12-31T23:59:60Z", 1483228800},
        {"2024-03-01T12:34:56,5Z", 1709296496.5},
        {"2023-02-29T00:00:00Z", {}},
        {"2024-13-01T00:00:00Z", {}},
        {"2024-00-10T00:00:00Z", {}},
        {"2024-03-01T24:00:00Z", {}},
        {"2024-03-01T12:60:00Z", {}},
        {"2024-03-01T12:34:61Z", {}},
        {"2024-03-01T12:34Z", {}},
        {"2024-03-01", {}},
        {"2024-03-01T12:34:56.Z", {}},
        {"2024-03-01T12:34:56+8", {}},
        {"2024-03-01T12:34:56+24:00", {}},
        {"2024-03-01T12:34:56Zjunk", {}},
        {"2024/03/01T12:34:56Z", {}},
        {"", {}},
    };
    for (const auto &[text, value] : cases) {
        SCOPED_TRACE(text);
        const std::optional<double> read = route::ReadIsoTime(text);
        // Must come before the comparison, which reads both values. Failing here ends the whole
        // test, so later cases do not run.
        ASSERT_EQ(read.has_value(), value.has_value());
        if (read) {
            // Near 1.7e9 neighbouring doubles are about 2.4e-7 apart, so the nine decimals of
            // .123456789 cannot be kept exactly.
            EXPECT_NEAR(*read, *value, 1e-6);
        }
    }
}

} // namespace
