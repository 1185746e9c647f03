// GPX routes: tracks before routes before waypoints, document order across tracks and segments,
// namespaces and extensions, times, and the refusals that name the file.
#include "route/route.h"
#include "route_test_util.h"

#include <gtest/gtest.h>

namespace {

using routetest::Expected;

// GPX is read through pugixml, which the Windows cross build lacks; there the refusal is tested.
constexpr const char *kGpxNotRead = "this build reads no GPX (no pugixml for its system)";

std::string Gpx(const std::string &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
        + body + "</gpx>\n";
}

// Points are listed longitude first, the reverse of the usual attribute order: lat="7" lon="8" is
// expected as {8, 7}.
struct GoodGpx
{
    std::string name;
    std::string content;
    std::vector<Expected> points;
};

TEST(GpxRoute, ReadsGoodFiles)
{
    if (!route::ReadsGpx())
        GTEST_SKIP() << kGpxNotRead;
    // The three kinds carry different coordinates, so the points read show which kind was chosen.
    const std::string wpt = "<wpt lat=\"1\" lon=\"2\"><name>camp</name></wpt>\n";
    const std::string rte = "<rte><rtept lat=\"3\" lon=\"4\"/><rtept lat=\"5\" lon=\"6\"/></rte>\n";
    const std::string trk = "<trk><trkseg><trkpt lat=\"7\" lon=\"8\"/></trkseg></trk>\n";
    // Just one kind of point is used, and a track without points does not count as present, so the
    // route behind it is read. Points of several tracks are joined in order, with a route between
    // them left out. Times become seconds since 1970 in UTC: 08:00 at +08:00 on 2026-12-16 is
    // midnight UTC, 1797379200, and a fraction such as .75 is kept. Element names match whatever
    // their namespace prefix, but nothing inside extensions is read, or the time "never" would
    // cause a refusal.
    const std::vector<GoodGpx> cases {
        {"tracks win over routes and waypoints", Gpx(wpt + rte + trk), {{8, 7, {}}}},
        {"routes win over waypoints", Gpx(wpt + rte), {{4, 3, {}}, {6, 5, {}}}},
        {"waypoints when nothing else", Gpx(wpt + wpt), {{2, 1, {}}, {2, 1, {}}}},
        {"document order across tracks and segments",
            Gpx("<trk><trkseg><trkpt lat=\"1\" lon=\"1\"/><trkpt lat=\"2\" lon=\"2\"/></trkseg>"
                "<trkseg><trkpt lat=\"3\" lon=\"3\"/></trkseg></trk>"
                + rte
                + "<trk><name>second</name><trkseg><trkpt lat=\"4\" lon=\"4\"/></trkseg></trk>"),
            {{1, 1, {}}, {2, 2, {}}, {3, 3, {}}, {4, 4, {}}}},
        {"empty track falls through to the route", Gpx("<trk><trkseg/></trk>" + rte),
            {{4, 3, {}}, {6, 5, {}}}},
        {"times with and without fractions, Z and offsets",
            Gpx("<trk><trkseg>"
                "<trkpt lat=\"39.9\" "
                "lon=\"116.4\"><ele>44</ele><time>1994-03-23T12:35:19Z</time></trkpt>"
                "<trkpt lat=\"39.9\" lon=\"116.4\"><time> 1994-03-23T12:35:19.75Z </time></trkpt>"
                "<trkpt lat=\"39.9\" lon=\"116.4\"><time>2026-12-16T08:00:00+08:00</time></trkpt>"
                "<trkpt lat=\"39.9\" lon=\"116.4\"/>"
                "</trkseg></trk>"),
            {{116.4, 39.9, 764426119}, {116.4, 39.9, 764426119.75}, {116.4, 39.9, 1797379200},
                {116.4, 39.9, {}}}},
        {"GPX 1.0 with prefixed namespace and attribute white space",
            "<?xml version=\"1.0\"?>\n<g:gpx version=\"1.0\" "
            "xmlns:g=\"http://www.topografix.com/GPX/1/0\"><g:trk><g:trkseg>"
            "<g:trkpt lat=\" -33.5 \" lon=\"+151.25\"><g:time>2000-01-01T00:00:00Z</g:time>"
            "</g:trkpt></g:trkseg></g:trk></g:gpx>",
            {{151.25, -33.5, 946684800}}},
        {"extensions ignored, even ones holding points",
            Gpx("<metadata><extensions><trkpt lat=\"9\" lon=\"9\"/></extensions></metadata>"
                "<extensions><trk><trkseg><trkpt lat=\"9\" lon=\"9\"/></trkseg></trk></extensions>"
                "<wpt lat=\"1\" lon=\"2\"><extensions xmlns:gpxx=\"urn:x\"><gpxx:trkpt lat=\"x\"/>"
                "<gpxx:time>never</gpxx:time></extensions></wpt>"),
            {{2, 1, {}}}},
        {"Garmin track point extensions",
            Gpx("<trk><trkseg><trkpt lat=\"1\" lon=\"2\"><time>2000-01-01T00:00:01Z</time>"
                "<extensions><gpxtpx:TrackPointExtension xmlns:gpxtpx=\"urn:tpx\"><gpxtpx:hr>140"
                "</gpxtpx:hr></gpxtpx:TrackPointExtension></extensions></trkpt></trkseg></trk>"),
            {{2, 1, 946684801}}},
        {"byte order mark and leading white space", "\xEF\xBB\xBF\n  " + Gpx(wpt), {{2, 1, {}}}},
    };
    for (const GoodGpx &c : cases) {
        SCOPED_TRACE(c.name);
        routetest::ExpectPoints(route::ReadRouteText(c.content, "t.gpx"), c.points);
    }
}

struct BadGpx
{
    std::string content;
    // Faults of a single point give the line of its element, XML errors give a byte offset from
    // the start of the text, and a file with no points or the wrong root gives neither.
    std::string error;
};

TEST(GpxRoute, RefusesBadFilesNamingTheFile)
{
    if (!route::ReadsGpx())
        GTEST_SKIP() << kGpxNotRead;
    const std::vector<BadGpx> cases {
        {Gpx("<trk><trkseg>\n<trkpt lat=\"1\"/></trkseg></trk>"),
            "t.gpx:4: <trkpt> without a lon attribute"},
        {Gpx("<wpt lon=\"1\"/>"), "t.gpx:3: <wpt> without a lat attribute"},
        {Gpx("<rte>\n<rtept lat=\"1\" lon=\"2\"/>\n<rtept lat=\"north\" lon=\"2\"/></rte>"),
            "t.gpx:5: <rtept> lat \"north\" is not a latitude in -90..90"},
        {Gpx("<wpt lat=\"91\" lon=\"2\"/>"),
            "t.gpx:3: <wpt> lat \"91\" is not a latitude in -90..90"},
        {Gpx("<wpt lat=\"1\" lon=\"-180.5\"/>"),
            "t.gpx:3: <wpt> lon \"-180.5\" is not a longitude in -180..180"},
        {Gpx("<wpt lat=\"1,5\" lon=\"2\"/>"),
            "t.gpx:3: <wpt> lat \"1,5\" is not a latitude in -90..90"},
        {Gpx("<wpt lat=\"1\" lon=\"2\"><time>yesterday</time></wpt>"),
            "t.gpx:3: <wpt> time \"yesterday\" is not an ISO 8601 date and time"},
        {Gpx("<wpt lat=\"1\" lon=\"2\"><time>2023-02-29T00:00:00Z</time></wpt>"),
            "t.gpx:3: <wpt> time \"2023-02-29T00:00:00Z\" is not an ISO 8601 date and time"},
        {Gpx("<trk><trkseg></trkseg></trk>"), "t.gpx: no trkpt, rtept or wpt in the GPX file"},
        {Gpx("<trk><trkseg><trkpt lat=\"1\" lon=\"2\"></trkseg></trk>"),
            "t.gpx: not well-formed XML at offset 154: Start-end tags mismatch"},
        {"<gpx><wpt lat=\"1\" lon=\"2\"/>",
            "t.gpx: not well-formed XML at offset 26: Start-end tags mismatch"},
        {"<kml><Placemark/></kml>", "t.gpx: an XML file whose root element is \"kml\", not gpx"},
        {"<?xml version=\"1.0\"?>",
            "t.gpx: not well-formed XML at offset 21: No document element found"},
    };
    for (const BadGpx &c : cases) {
        // The whole document is the label, so a failing row can be found without a name.
        SCOPED_TRACE(c.content);
        routetest::ExpectError(route::ReadRouteText(c.content, "t.gpx"), c.error);
    }
}

// The counterpart of the two tests above: in any one build either they run or this one does, as
// all three ask ReadsGpx.
TEST(GpxRoute, RefusedWhereNotReadNamingTheFormatsThatAre)
{
    if (route::ReadsGpx())
        GTEST_SKIP() << "this build reads GPX";
    // The waypoint is a valid one, so the refusal can only come from the format and not from the
    // content.
    routetest::ExpectError(route::ReadRouteText(Gpx("<wpt lat=\"1\" lon=\"2\"/>"), "t.gpx"),
        "t.gpx: GPX routes are not read by this build; convert the route to CSV "
        "(longitude,latitude[,seconds] lines) or NMEA 0183");
}

} // namespace
