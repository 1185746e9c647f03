// brelvane-cli: a scripted terminal for servers' test suites, and a decoder for hex dumps.
#include <clocale>
#include <iostream>

#include "apps/cli/cli_options.h"
#include "apps/cli/decode_command.h"
#include "apps/cli/replay_command.h"
#include "apps/cli/run_command.h"
#include "apps/cli/run_plan.h"
#include "apps/invocation/command_line.h"
#include "apps/invocation/output_files.h"

namespace {

// A run or a decode whose lines could not be written (a full disk, a closed pipe) did not do its
// job, whatever its verdict: a script must not read a 0 from it.
int WithOutputChecked(int status)
{
    if (const std::string failed = invocation::FlushStandardOutput(); !failed.empty()) {
        std::cerr << "brelvane-cli: " << failed << "\n";
        return cli::kExitWriteFailed;
    }
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    // Keys and IMEIs go through the locale's multibyte form, as in the window; numbers are read
    // the same whatever the locale. No other thread exists yet, and a locale the system lacks
    // leaves the C one.
    // NOLINTBEGIN(concurrency-mt-unsafe)
    (void)std::setlocale(LC_ALL, "");
    (void)std::setlocale(LC_NUMERIC, "C");
    // NOLINTEND(concurrency-mt-unsafe)

    invocation::Utf8Arguments arguments(argc, argv);
    const auto parsed = cli::ParseCommandLine(arguments.Count(), arguments.Values());
    if (parsed.exitNow)
        return *parsed.exitNow;
    const cli::CliOptions &options = parsed.options;
    if (options.decode)
        return WithOutputChecked(cli::RunDecode(options, std::cin, std::cout, std::cerr));
    if (options.replay)
        return WithOutputChecked(cli::RunReplay(options, std::cout, std::cerr));

    auto plan = cli::MakeRunPlan(options);
    if (!plan.plan) {
        std::cerr << "brelvane-cli: " << plan.error << "\n";
        return cli::kExitBadInput;
    }
    for (const auto &note : plan.plan->notes)
        std::cerr << "brelvane-cli: " << note << "\n";
    return WithOutputChecked(cli::RunTerminal(options, std::move(*plan.plan), std::cout));
}
