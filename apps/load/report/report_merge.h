// Adds load reports as if one process had run every shard: counts add, histograms add bucket by
// bucket (so percentiles are recomputed from them, never averaged), seconds line up by their
// Unix time, and the shard lists join.
#pragma once

#include <string>
#include <vector>

#include "apps/load/report/load_report.h"

namespace loadreport {

// The sum of reports; an empty list gives an empty report with no shard index.
Report MergeReports(const std::vector<Report> &reports);

// Why the reports must not be added, or empty when they may: two of them played some of the same
// terminals (the same shard given twice, or overlapping --imei-start ranges), whose every count the
// sum would hold twice. The text names both reports (names[i] is reports[i]'s) and the IMEIs.
std::string SharedTerminals(
    const std::vector<Report> &reports, const std::vector<std::string> &names);

} // namespace loadreport
