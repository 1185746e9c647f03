// The html report is one well-formed page (read here by an XML parser) that stands alone: two
// inline SVG charts, the totals in text, and nothing fetched from elsewhere.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "apps/load/report/report_html.h"
#include "report_fixture.h"

namespace {

std::size_t CountNodes(const pugi::xml_node &root, const char *name)
{
    std::size_t n = 0;
    for (const pugi::xpath_node &node : root.select_nodes((std::string("//") + name).c_str())) {
        (void)node;
        ++n;
    }
    return n;
}

TEST(ReportHtml, IsOneWellFormedSelfContainedPage)
{
    struct Case
    {
        const char *name;
        loadreport::Report report;
    };
    const Case cases[] = {
        {"sample", loadtest::SampleReport(4)},
        {"empty", loadreport::Report {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string page = loadreport::RenderReportHtml(c.report);
        pugi::xml_document doc;
        const pugi::xml_parse_result parsed = doc.load_string(page.c_str());
        ASSERT_TRUE(parsed) << parsed.description() << " at " << parsed.offset;
        // The namespace-free XPath below sees prefixed names as they are.
        EXPECT_EQ(CountNodes(doc, "svg"), 2u);
        EXPECT_EQ(CountNodes(doc, "script"), 0u);
        EXPECT_EQ(CountNodes(doc, "link"), 0u);
        EXPECT_EQ(CountNodes(doc, "img"), 0u);
        EXPECT_EQ(page.find("src="), std::string::npos);
        EXPECT_EQ(page.find("url("), std::string::npos);
        EXPECT_EQ(page.find("@import"), std::string::npos);
    }
}

TEST(ReportHtml, ShowsTheTotalsAndOneChartPointPerSecond)
{
    const loadreport::Report r = loadtest::SampleReport(4);
    const std::string page = loadreport::RenderReportHtml(r);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(page.c_str()));
    EXPECT_NE(page.find(">" + std::to_string(r.framesSent) + "<"), std::string::npos);
    EXPECT_NE(page.find(">94 / 104<"), std::string::npos);
    const auto loggedIn = doc.select_node("//tr[td='terminals logged in (login answered)']/td[2]");
    ASSERT_TRUE(loggedIn);
    EXPECT_STREQ(loggedIn.node().child_value(), "84");
    const auto uploaded
        = doc.select_node("//tr[td='buffered positions uploaded after the login']/td[2]");
    ASSERT_TRUE(uploaded);
    EXPECT_STREQ(uploaded.node().child_value(), "32");
    // Late replies have a row of their own and a latency row, apart from the timely round trips.
    const auto late = doc.select_node("//tr[td='late replies (after a reply timeout)']/td[2]");
    ASSERT_TRUE(late);
    EXPECT_STREQ(late.node().child_value(), "4");
    const auto lateRtt = doc.select_node("//tr[td='late round trip']/td[7]");
    ASSERT_TRUE(lateRtt);
    EXPECT_STREQ(lateRtt.node().child_value(), "4");
    for (const pugi::xpath_node &line : doc.select_nodes("//polyline")) {
        const std::string points = line.node().attribute("points").value();
        EXPECT_EQ(std::count(points.begin(), points.end(), ','), 3) << points;
    }
    EXPECT_EQ(doc.select_nodes("//polyline").size(), 5u); // sent, received, errors, p50, p99
}

// A storm adds its rows and its recovery curve: cumulative, from 0 at the storm to the share that
// came back.
TEST(ReportHtml, ShowsTheStormsRecoveryCurve)
{
    loadreport::Report r = loadtest::SampleReport(4);
    r.storm = loadtest::SampleStorm(4, {10, 20, 30});
    const std::string page = loadreport::RenderReportHtml(r);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(page.c_str()));
    EXPECT_EQ(CountNodes(doc, "svg"), 3u);
    const auto half = doc.select_node("//tr[td='50 % logged in again after']/td[2]");
    ASSERT_TRUE(half);
    EXPECT_STREQ(half.node().child_value(), "0.020 ms");
    const auto all = doc.select_node("//tr[td='all logged in again after']/td[2]");
    ASSERT_TRUE(all);
    EXPECT_STREQ(all.node().child_value(), "not reached");
    const auto curve = doc.select_node("//svg[title='Recovery after the storm']/polyline");
    ASSERT_TRUE(curve);
    const std::string points = curve.node().attribute("points").value();
    EXPECT_EQ(std::count(points.begin(), points.end(), ','), 4) << points; // 0 and three steps
}

} // namespace
