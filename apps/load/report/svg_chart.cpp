/*
 * Draws a line chart as SVG text on a canvas of fixed size. The largest value and the last x set
 * the two scales, and two small functions map data to canvas coordinates for the gridlines, labels
 * and lines. Colours and names come from the series, while the grid, frame and title carry classes
 * that the surrounding page must style.
 */
#include "apps/load/report/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "apps/invocation/xml_text.h"

namespace loadreport {

using invocation::EscapeXml;

namespace {

// The margins leave a plot of 640 by 188: 720 - 64 - 16 wide and 260 - 32 - 40 high.
constexpr double kWidth = 720, kHeight = 260;
constexpr double kLeft = 64, kRight = 16, kTop = 32, kBottom = 40;

std::string Number(double value)
{
    char text[32];
    (void)std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// A label that reads well at any scale: 12, 1.5, 0.25, 12k, 1.2M.
std::string TickLabel(double value)
{
    char text[32];
    if (value >= 1e6)
        (void)std::snprintf(text, sizeof text, "%gM", value / 1e6);
    else if (value >= 1e4)
        (void)std::snprintf(text, sizeof text, "%gk", value / 1e3);
    else
        (void)std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The top of the y axis: 1, 2 or 5 times a power of ten, at or above the largest value.
double NiceCeiling(double value)
{
    // Also true for NaN. The result divides every y value, so it must not be zero even for a chart
    // without data.
    if (!(value > 0))
        return 1;
    // The power of ten at or below the value: 340 gives 100, the steps 100 and 200 are too small,
    // and 500 becomes the top of the axis.
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (double step : {1.0, 2.0, 5.0, 10.0}) {
        if (step * power >= value)
            return step * power;
    }
    return 10 * power;
}

} // namespace

std::string RenderSvgChart(const LineChart &chart)
{
    const double plotW = kWidth - kLeft - kRight, plotH = kHeight - kTop - kBottom;
    double yMax = 0;
    for (const ChartSeries &s : chart.series) {
        for (double v : s.values)
            yMax = std::max(yMax, v);
    }
    yMax = NiceCeiling(yMax);
    // The xs ascend, so the last is the largest. At least 1 keeps the division defined for a run
    // with a single point at 0.
    const double xMax = chart.xs.empty() ? 1 : std::max(1.0, chart.xs.back());
    auto x = [&](double v) { return kLeft + plotW * v / xMax; };
    // SVG counts y downwards, hence the inversion: yMax lands at 32, the top of the plot, and 0 at
    // 220, its bottom.
    auto y = [&](double v) { return kTop + plotH * (1 - v / yMax); };

    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(kWidth)
        + "\" height=\"" + Number(kHeight) + "\" viewBox=\"0 0 " + Number(kWidth) + " "
        + Number(kHeight) + "\" role=\"img\">\n";
    svg += "<title>" + EscapeXml(chart.title) + "</title>\n";
    svg += "<text x=\"" + Number(kLeft) + "\" y=\"18\" class=\"title\">" + EscapeXml(chart.title)
        + "</text>\n";
    for (int i = 0; i <= 4; ++i) {
        const double v = yMax * i / 4;
        svg += "<line x1=\"" + Number(kLeft) + "\" x2=\"" + Number(kLeft + plotW) + "\" y1=\""
            + Number(y(v)) + "\" y2=\"" + Number(y(v)) + "\" class=\"grid\"/>\n";
        svg += "<text x=\"" + Number(kLeft - 6) + "\" y=\"" + Number(y(v) + 4)
            + "\" text-anchor=\"end\">" + EscapeXml(TickLabel(v)) + "</text>\n";
    }
    for (int i = 0; i <= 4; ++i) {
        // The label is rounded but the position is not. Below 10 s two decimals stay, so 5 s gives
        // 1.25 and 2.5; a 30 s axis is labelled 0, 8, 15, 23, 30.
        const double v = xMax * i / 4;
        svg += "<text x=\"" + Number(x(v)) + "\" y=\"" + Number(kTop + plotH + 16)
            + "\" text-anchor=\"middle\">"
            + EscapeXml(TickLabel(xMax < 10 ? std::round(v * 100) / 100 : std::round(v)))
            + " s</text>\n";
    }
    svg += "<text x=\"14\" y=\"" + Number(kTop + plotH / 2) + "\" transform=\"rotate(-90 14 "
        + Number(kTop + plotH / 2) + ")\" text-anchor=\"middle\">" + EscapeXml(chart.unit)
        + "</text>\n";
    svg += "<rect x=\"" + Number(kLeft) + "\" y=\"" + Number(kTop) + "\" width=\"" + Number(plotW)
        + "\" height=\"" + Number(plotH) + "\" class=\"frame\"/>\n";

    double legendX = kLeft + plotW;
    // The legend grows leftwards from the right edge, so going backwards makes it read in series
    // order. It also draws the first series last, on top of the others.
    for (auto s = chart.series.rbegin(); s != chart.series.rend(); ++s) {
        std::string points;
        // Stops at the shorter of the two lists, so a value without an x is left out.
        for (std::size_t i = 0; i < s->values.size() && i < chart.xs.size(); ++i)
            points += (i ? " " : "") + Number(x(chart.xs[i])) + "," + Number(y(s->values[i]));
        svg += "<polyline fill=\"none\" stroke=\"" + EscapeXml(s->color)
            + "\" stroke-width=\"1.5\" points=\"" + points + "\"/>\n";
        // A width estimate, as text cannot be measured here: 8 per byte of the name plus 28 for
        // the swatch and gaps, so "sent" takes 60.
        legendX -= 8.0 * static_cast<double>(s->name.size()) + 28;
        svg += "<rect x=\"" + Number(legendX) + "\" y=\"10\" width=\"10\" height=\"10\" fill=\""
            + EscapeXml(s->color) + "\"/><text x=\"" + Number(legendX + 14) + "\" y=\"19\">"
            + EscapeXml(s->name) + "</text>\n";
    }
    svg += "</svg>\n";
    return svg;
}

} // namespace loadreport
