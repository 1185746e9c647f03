// Helpers shared by the route reader tests: NMEA checksums computed here, and a compact way to
// compare a reading with the points expected.
#pragma once

#include "route/route.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace routetest {

// "$" + body + "*hh" with the XOR of the body's characters.
inline std::string Sentence(const std::string &body)
{
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char check[4];
    std::snprintf(check, sizeof check, "%02X", sum);
    return '$' + body + '*' + check;
}

struct Expected
{
    double longitude;
    double latitude;
    std::optional<double> time;
};

inline void ExpectPoints(const route::RouteResult &result, const std::vector<Expected> &expected)
{
    ASSERT_EQ(result.error, "");
    ASSERT_EQ(result.route.points.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("point " + std::to_string(i));
        const route::Point &point = result.route.points[i];
        EXPECT_NEAR(point.longitude, expected[i].longitude, 1e-9);
        EXPECT_NEAR(point.latitude, expected[i].latitude, 1e-9);
        ASSERT_EQ(point.time.has_value(), expected[i].time.has_value());
        if (point.time) {
            EXPECT_NEAR(*point.time, *expected[i].time, 1e-6);
        }
    }
}

// A failed reading gives its error and nothing else.
inline void ExpectError(const route::RouteResult &result, const std::string &error)
{
    EXPECT_EQ(result.error, error);
    EXPECT_TRUE(result.route.points.empty());
    EXPECT_TRUE(result.route.warnings.empty());
}

} // namespace routetest
