// Adds load reports as if one process had run every shard: counts add, histograms add bucket by
// bucket (so percentiles are recomputed from them, never averaged), seconds line up by their
// Unix time, and the shard lists join.
#pragma once

#include <vector>

#include "apps/load/report/load_report.h"

namespace loadreport {

// The sum of reports; an empty list gives an empty report with no shard index.
Report MergeReports(const std::vector<Report> &reports);

} // namespace loadreport
