// The operator's view of a run: the line rewritten once a second while it runs, and the summary
// after it.
#pragma once

#include <string>

#include "apps/load/runner/load_run.h"

namespace loadcmd {

// "connected 950/1000  out 1000/s  in 998/s  errors 0  rtt p50 0.310 ms  p99 1.200 ms"
std::string StatusLine(const loadrun::LiveStatus &status);

// Totals, errors by kind, round-trip percentiles and how late heartbeats went out.
std::string SummaryLine(const loadrun::RunResult &result);

} // namespace loadcmd
