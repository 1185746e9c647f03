// A run of brelvane-cli: one terminal on one io_context until it ends as asked, the server drops
// it for good, or Ctrl+C; then the summary line and the exit status.
#pragma once

#include <iosfwd>

#include "apps/cli/cli_options.h"
#include "apps/cli/run_output.h"
#include "apps/cli/run_plan.h"

namespace cli {

// 3 when no connection was ever made; 1 with expectReplies when a reply was late, missing when
// the server ended the connection, or had a wrong check; 0 otherwise.
int RunVerdict(const RunTally &tally, bool expectReplies);

int RunTerminal(const CliOptions &options, RunPlan plan, std::ostream &out);

} // namespace cli
