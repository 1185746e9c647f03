// A load report as one self-contained page: the totals, the latency percentiles, and inline SVG
// charts of throughput and round-trip percentiles over the run. No script, no external style or
// font; the markup is XHTML-compatible, so an XML parser reads it.
#pragma once

#include <string>

#include "apps/load/report/load_report.h"

namespace loadreport {

std::string RenderReportHtml(const Report &report);

} // namespace loadreport
