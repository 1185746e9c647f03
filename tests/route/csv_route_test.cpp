// CSV routes: every accepted line form, and each kind of bad line refused with file and line.
#include "route/route.h"
#include "route_test_util.h"

#include <gtest/gtest.h>

namespace {

using routetest::Expected;

// Points are written longitude, latitude, seconds, the order of the columns. Empty braces in third
// place mean that the line gave no seconds, which is different from 0.
struct GoodCsv
{
    std::string name;
    std::string content;
    std::vector<Expected> points;
};

TEST(CsvRoute, ReadsGoodFiles)
{
    // Seconds are optional line by line and may be negative; the limits of 180 and 90 degrees are
    // themselves valid. A header is accepted as the first line that is neither blank nor a
    // comment. The byte order mark before "1,2" is a literal of its own because a hex escape takes
    // in every hex digit after it, so the 1 would become part of the escape.
    const std::vector<GoodCsv> cases {
        {"two fields", "116.397,39.908\n", {{116.397, 39.908, {}}}},
        {"seconds column", "116.397,39.908,0\n116.398,39.909,2.5\n",
            {{116.397, 39.908, 0}, {116.398, 39.909, 2.5}}},
        {"mixed with and without seconds", "1,2\n3,4,5", {{1, 2, {}}, {3, 4, 5}}},
        {"no final newline", "1,2", {{1, 2, {}}}},
        {"white space around numbers", " \t1.5 ,\t-2.25 , 7 \n", {{1.5, -2.25, 7}}},
        {"CRLF lines", "1,2\r\n3,4\r\n", {{1, 2, {}}, {3, 4, {}}}},
        {"blank and comment lines skipped",
            "# lon,lat,seconds\n\n   \n  # indented comment\n1,2\n\n#3,4\n5,6\n",
            {{1, 2, {}}, {5, 6, {}}}},
        {"signs and exponents", "+10,-0.5e1,-3\n", {{10, -5, -3}}},
        {"edges of the earth", "-180,-90\n180,90\n", {{-180, -90, {}}, {180, 90, {}}}},
        {"integers", "0,0,1700000000\n", {{0, 0, 1700000000}}},
        {"UTF-8 byte order mark",
            "\xEF\xBB\xBF"
            "1,2\n",
            {{1, 2, {}}}},
        {"negative seconds", "1,2,-1.5\n", {{1, 2, -1.5}}},
        {"header line", "lon,lat,time\n1,2,3\n", {{1, 2, 3}}},
        {"header after a comment and a byte order mark",
            "\xEF\xBB\xBF# exported\r\n Longitude , Latitude \r\n1,2\r\n", {{1, 2, {}}}},
    };
    for (const GoodCsv &c : cases) {
        SCOPED_TRACE(c.name);
        // The text is passed directly and no file is opened; "r.csv" is just the name given with
        // it.
        routetest::ExpectPoints(route::ReadRouteText(c.content, "r.csv"), c.points);
    }
}

struct BadCsv
{
    std::string content;
    std::string error;
};

TEST(CsvRoute, RefusesBadLinesNamingFileAndLine)
{
    // The number of fields is judged before their contents, and a trailing comma opens one more
    // field: "1,2,3," has 4. Each field must be a number as a whole, so "116,4;39,9" splits into
    // 116, "4;39" and 9 and fails at the second. "abc,2" on the first line is not taken for a
    // header. With latitude first, 39.9 passes as a longitude, so it is the latitude that is
    // reported. Quoted fields are cut to 40 characters, and invalid bytes appear as \x escapes
    // while valid UTF-8 stays readable.
    const std::vector<BadCsv> cases {
        {"1\n", "r.csv:1: missing latitude; expected longitude,latitude[,seconds]"},
        {"1,2\n\n116.4\n", "r.csv:3: missing latitude; expected longitude,latitude[,seconds]"},
        {"1,2,3,4\n", "r.csv:1: 4 fields; expected longitude,latitude[,seconds]"},
        {"1,2,3,\n", "r.csv:1: 4 fields; expected longitude,latitude[,seconds]"},
        {"abc,2\n", "r.csv:1: longitude \"abc\" is not a number"},
        {"1,,3\n", "r.csv:1: latitude \"\" is not a number"},
        {"1,2,\n", "r.csv:1: seconds \"\" is not a number"},
        {"1,2,noon\n", "r.csv:1: seconds \"noon\" is not a number"},
        {"116,4;39,9\n", "r.csv:1: latitude \"4;39\" is not a number"},
        {"1 2,3\n", "r.csv:1: longitude \"1 2\" is not a number"},
        {"0x10,3\n", "r.csv:1: longitude \"0x10\" is not a number"},
        {"nan,3\n", "r.csv:1: longitude \"nan\" is not a number"},
        {"1,inf\n", "r.csv:1: latitude \"inf\" is not a number"},
        {"1e999,3\n", "r.csv:1: longitude \"1e999\" is not a number"},
        {"++1,3\n", "r.csv:1: longitude \"++1\" is not a number"},
        {"+-1,3\n", "r.csv:1: longitude \"+-1\" is not a number"},
        {"1,2 # note\n", "r.csv:1: latitude \"2 # note\" is not a number"},
        {"180.0001,0\n", "r.csv:1: longitude 180.0001 is outside -180..180"},
        {"-181,0\n", "r.csv:1: longitude -181 is outside -180..180"},
        {"0,90.5\n", "r.csv:1: latitude 90.5 is outside -90..90"},
        {"0,-91\n", "r.csv:1: latitude -91 is outside -90..90"},
        // The classic mistake: latitude first.
        {"39.9,116.4\n", "r.csv:1: latitude 116.4 is outside -90..90"},
        // The first bad line is the one reported, after good ones.
        {"1,2\r\n3,4\r\nx,5\r\ny,6\r\n", "r.csv:3: longitude \"x\" is not a number"},
        {"", "r.csv: no point in the file (only blank or # lines, or a header)"},
        {"\n  \n# only a comment\n",
            "r.csv: no point in the file (only blank or # lines, or a header)"},
        {"lon,lat,time\n", "r.csv: no point in the file (only blank or # lines, or a header)"},
        // One header at the top, and nowhere else.
        {"lon,lat\nlon,lat\n1,2\n", "r.csv:2: longitude \"lon\" is not a number"},
        {"1,2\nlon,lat\n", "r.csv:2: longitude \"lon\" is not a number"},
        // Bytes that are not text stay out of the message, which must remain valid UTF-8.
        {std::string("\x01\xFF\xE4\xBD\xA0,1\n"),
            "r.csv:1: longitude \"\\x01\\xFF你\" is not a number"},
        {std::string(60, 'a') + ",1\n",
            "r.csv:1: longitude \"" + std::string(40, 'a') + "...\" is not a number"},
    };
    for (const BadCsv &c : cases) {
        // Labels a failure with the row's raw text, as these rows have no name.
        SCOPED_TRACE(c.content);
        routetest::ExpectError(route::ReadRouteText(c.content, "r.csv"), c.error);
    }
}

} // namespace
