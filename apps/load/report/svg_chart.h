// A line chart as inline SVG markup: a few named series over the seconds of a run, with axes,
// gridlines and a legend. No script and no font files, so the page that holds it stands alone;
// the markup is also well-formed XML.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace loadreport {

struct ChartSeries
{
    std::string name;
    std::string color; // a CSS colour such as "#1f77b4"
    std::vector<double> values; // one per x
};

struct LineChart
{
    std::string title;
    std::string unit; // shown on the y axis
    std::vector<double> xs; // seconds since the start, ascending
    std::vector<ChartSeries> series;
};

std::string RenderSvgChart(const LineChart &chart);

} // namespace loadreport
