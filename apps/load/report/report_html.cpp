/*
 * Builds the report page as one string: a table of totals, a table of latency percentiles, two
 * charts over the seconds of the run and, when the report has a storm, a section with its recovery
 * curve. The per-second points are first turned into chart series, which RenderSvgChart draws as
 * inline SVG between the pieces of markup. Table text goes through small row helpers that escape
 * it, so callers pass plain text and not markup. The code only formats; the caller gets the
 * finished string and decides where it goes.
 */
#include "apps/load/report/report_html.h"

#include <algorithm>
#include <cstdio>

#include "apps/invocation/xml_text.h"
#include "apps/load/report/svg_chart.h"

namespace loadreport {

using invocation::EscapeXml;

namespace {

// Pasted into the page unescaped, so it must stay free of "<" and "&" for an XML parser to read
// the page. The svg rules style the charts too: the classes title, grid and frame are the ones
// RenderSvgChart writes on its elements.
constexpr const char *kStyle = R"(
body { font-family: sans-serif; margin: 24px; color: #222; }
table { border-collapse: collapse; margin: 8px 0 20px; }
td, th { border: 1px solid #ccc; padding: 3px 10px; text-align: right; }
th { background: #f3f3f3; }
td.name { text-align: left; }
svg text { font-size: 12px; fill: #333; }
svg text.title { font-size: 14px; font-weight: bold; }
svg .grid { stroke: #e4e4e4; }
svg .frame { fill: none; stroke: #999; }
)";

std::string Row(const std::string &name, const std::string &value)
{
    return "<tr><td class=\"name\">" + EscapeXml(name) + "</td><td>" + EscapeXml(value)
        + "</td></tr>\n";
}

// The cells must keep the order of the header row in RenderReportHtml: four percentiles, the
// maximum, the count. A histogram with nothing recorded gives zero times beside a count of 0.
std::string LatencyRow(const std::string &name, const LogHistogram &h)
{
    std::string row = "<tr><td class=\"name\">" + EscapeXml(name) + "</td>";
    for (double q : {0.5, 0.9, 0.99, 0.999})
        row += "<td>" + MillisecondsText(h.ValueAtQuantile(q)) + "</td>";
    return row + "<td>" + MillisecondsText(h.Max()) + "</td><td>" + std::to_string(h.TotalCount())
        + "</td></tr>\n";
}

// %g keeps up to six significant digits and drops trailing zeros, so 30 gives "30" and 0.25 gives
// "0.25".
std::string NumberText(double value)
{
    char text[32];
    (void)std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string ShardText(const ShardInfo &shard)
{
    std::string text;
    // The separator goes in front of each index but the first: indexes 0 and 2 with a count of 4
    // read "0, 2 of 4".
    for (std::uint32_t index : shard.indexes)
        text += (text.empty() ? "" : ", ") + std::to_string(index);
    return text + " of " + std::to_string(shard.count);
}

std::string UntilText(const StormRecovery &s, double fraction)
{
    // An empty result means the fraction was not reached, which must stay distinct from a time of
    // zero.
    const std::optional<std::uint64_t> micros = s.MicrosUntil(fraction);
    return micros ? MillisecondsText(*micros) + " ms" : "not reached";
}

// The storm's rows and its recovery curve: the share of the reset terminals logged in again, by
// the seconds since the storm, read from the recovery histogram's buckets.
std::string StormSection(const StormRecovery &s)
{
    std::string rows = "<h2>Reconnect storm</h2>\n<table>\n";
    rows += Row(
        "storm at (s into the run) / share", NumberText(s.atSeconds) + " / " + NumberText(s.share));
    rows += Row("terminals reset", std::to_string(s.affected));
    rows += Row("logged in again", std::to_string(s.recoveryMicros.TotalCount()));
    rows += Row("50 % logged in again after", UntilText(s, 0.5));
    rows += Row("99 % logged in again after", UntilText(s, 0.99));
    rows += Row("all logged in again after", UntilText(s, 1.0));
    rows += Row("refused connects meanwhile", std::to_string(s.refused));
    rows += Row("timed-out connects meanwhile", std::to_string(s.connectTimeouts));
    rows += "</table>\n";

    // The curve and its series both start with a point at 0, so the line rises from the origin
    // even if the first login came seconds later.
    LineChart curve {"Recovery after the storm", "% logged in again", {0}, {}};
    ChartSeries share {"logged in again", "#2ca02c", {0}};
    std::uint64_t seen = 0;
    // The divisor is at least 1, so a storm that reset no terminal does not divide by zero.
    const double affected = static_cast<double>(std::max<std::uint64_t>(1, s.affected));
    // Each bucket adds its count to the running sum. With 200 terminals reset and buckets of 50
    // and 100, the points are 25 % and 75 %; the line ends below 100 % when some terminals did not
    // come back.
    for (const LogHistogram::Bucket &b : s.recoveryMicros.NonEmptyBuckets()) {
        seen += b.count;
        // A point sits at the upper end of its bucket, by when all its logins had happened. The
        // last bucket can reach past the exact maximum, so it is cut there; 1e6 turns microseconds
        // into seconds.
        curve.xs.push_back(static_cast<double>(std::min(b.highest, s.recoveryMicros.Max())) / 1e6);
        share.values.push_back(100.0 * static_cast<double>(seen) / affected);
    }
    // The series is copied into the chart, so this has to follow the loop that fills it.
    curve.series = {share};
    return rows + "<div>\n" + RenderSvgChart(curve) + "</div>\n";
}

} // namespace

std::string RenderReportHtml(const Report &r)
{
    LineChart throughput {"Frames per second", "frames/s", {}, {}};
    LineChart latency {"Round-trip time per second", "ms", {}, {}};
    ChartSeries sent {"sent", "#1f77b4", {}}, received {"received", "#2ca02c", {}},
        errors {"errors", "#d62728", {}};
    ChartSeries p50 {"p50", "#1f77b4", {}}, p99 {"p99", "#ff7f0e", {}};
    for (const SeriesPoint &p : r.series) {
        // The times are absolute, the axis counts from the first point. The series must therefore
        // be in ascending order, as MergeReports leaves it.
        const double t = static_cast<double>(p.time - r.series.front().time);
        throughput.xs.push_back(t);
        latency.xs.push_back(t);
        sent.values.push_back(static_cast<double>(p.sent));
        received.values.push_back(static_cast<double>(p.received));
        errors.values.push_back(static_cast<double>(p.errors));
        // A second without round trips has an empty histogram and is drawn at 0 ms, which keeps
        // one value for each x.
        p50.values.push_back(static_cast<double>(p.rttMicros.ValueAtQuantile(0.5)) / 1000.0);
        p99.values.push_back(static_cast<double>(p.rttMicros.ValueAtQuantile(0.99)) / 1000.0);
    }
    throughput.series = {sent, received, errors};
    latency.series = {p50, p99};

    std::string page
        = "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n"
          "<head>\n<meta charset=\"utf-8\"/>\n<title>brelvane-load report</title>\n"
          "<style>";
    page += kStyle;
    page += "</style>\n</head>\n<body>\n<h1>brelvane-load report</h1>\n<table>\n";
    page += Row("terminals connected / target",
        std::to_string(r.connectedTerminals) + " / " + std::to_string(r.targetTerminals));
    page += Row("terminals logged in (login answered)", std::to_string(r.loggedInTerminals));
    page += Row("frames sent", std::to_string(r.framesSent));
    page += Row("frames dropped (the server did not read)", std::to_string(r.framesDropped));
    page += Row("frames received", std::to_string(r.framesReceived));
    page += Row(
        "late replies (after a reply timeout)", std::to_string(r.lateRttMicros.TotalCount()));
    page += Row("bytes sent", std::to_string(r.bytesSent));
    page += Row("bytes received", std::to_string(r.bytesReceived));
    page += Row("reconnects", std::to_string(r.reconnects));
    page += Row("outages played (links dropped by a fleet group)", std::to_string(r.outages));
    page += Row("positions buffered while offline", std::to_string(r.offline.buffered));
    page += Row("buffered positions uploaded after the login", std::to_string(r.offline.uploaded));
    page += Row("buffered positions dropped (buffer full)", std::to_string(r.offline.dropped));
    page += Row("errors: refused", std::to_string(r.errors.refused));
    page += Row("errors: reset", std::to_string(r.errors.reset));
    page += Row("errors: connect timeout", std::to_string(r.errors.connectTimeout));
    page += Row("errors: reply timeout", std::to_string(r.errors.replyTimeout));
    page += Row("errors: bad check", std::to_string(r.errors.badCheck));
    page += Row("shards", ShardText(r.shard));
    // These columns are filled by LatencyRow; a change to its quantiles needs the same change
    // here.
    page += "</table>\n<table>\n<tr><th>ms</th><th>p50</th><th>p90</th><th>p99</th><th>p99.9</th>"
            "<th>max</th><th>count</th></tr>\n";
    page += LatencyRow("connect", r.connectMicros);
    page += LatencyRow("round trip", r.rttMicros);
    page += LatencyRow("late round trip", r.lateRttMicros);
    page += "</table>\n<div>\n" + RenderSvgChart(throughput) + "</div>\n<div>\n"
        + RenderSvgChart(latency) + "</div>\n";
    if (r.storm)
        page += StormSection(*r.storm);
    page += "</body>\n</html>\n";
    return page;
}

} // namespace loadreport
