// The sample routes the package ships and the README's examples play: one drive written as a CSV
// with a header line, a GPX track and an NMEA log. Each must read without a warning, and the three
// must be the same drive, so an example gives the same positions whichever file it names.
#include "route/route.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kSamples = BRELVANE_SAMPLES_DIR;

TEST(SampleRoutes, EachFormatReadsAsTheSameDrive)
{
    const route::RouteResult csv = route::ReadRouteFile(kSamples + "/beijing-2nd-ring.csv");
    ASSERT_EQ(csv.error, "");
    EXPECT_TRUE(csv.route.warnings.empty());
    ASSERT_GT(csv.route.points.size(), 100u);
    std::vector<std::string> others {"beijing-2nd-ring.nmea"};
    if (route::ReadsGpx())
        others.push_back("beijing-2nd-ring.gpx");
    for (const std::string &name : others) {
        SCOPED_TRACE(name);
        const route::RouteResult other = route::ReadRouteFile(kSamples + "/" + name);
        ASSERT_EQ(other.error, "");
        EXPECT_TRUE(other.route.warnings.empty());
        ASSERT_EQ(other.route.points.size(), csv.route.points.size());
        const double start = other.route.points.front().time.value_or(-1);
        for (std::size_t i = 0; i < csv.route.points.size(); ++i) {
            SCOPED_TRACE(i);
            const route::Point &a = csv.route.points[i], &b = other.route.points[i];
            // NMEA keeps minutes to four decimals: 0.0001' is under 2e-6 degrees.
            EXPECT_NEAR(a.longitude, b.longitude, 2e-6);
            EXPECT_NEAR(a.latitude, b.latitude, 2e-6);
            ASSERT_TRUE(a.time && b.time);
            EXPECT_DOUBLE_EQ(*a.time, *b.time - start);
        }
    }
}

} // namespace
