// The command line checked against the window's rules and turned into one terminal's options:
// the key from its most binding source, the IMEI, the fixed point or the route, the hand-built
// frames. A refusal names the option and carries the window's own text.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/cli/cli_options.h"
#include "apps/invocation/key_sources.h"
#include "protocol/key_text.h"
#include "route/route.h"
#include "session/terminal_options.h"

namespace cli {

// --key, else --key-file, else BRELVANE_KEY. The key is read as UTF-8 and goes through the
// locale's multibyte form, as the window's key box does.
invocation::KeyTextChoice ChooseKey(const CliOptions &options);

struct RunPlan
{
    session::TerminalOptions terminal;
    std::unique_ptr<route::Route> route; // the terminal's positions play it
    std::vector<std::string> notes; // for stderr: route warnings, corrected checks
};

struct PlanResult
{
    std::optional<RunPlan> plan;
    std::string error; // for stderr when there is no plan
};

PlanResult MakeRunPlan(const CliOptions &options);

} // namespace cli
