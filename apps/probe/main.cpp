// brelvane-probe: does the server under test survive the field?
#include <clocale>
#include <iostream>

#include "apps/invocation/command_line.h"
#include "apps/invocation/exit_status.h"
#include "apps/invocation/output_files.h"
#include "apps/probe/probe_command.h"

int main(int argc, char **argv)
{
    // Keys and IMEIs go through the locale's multibyte form, as in the window; numbers are read
    // the same whatever the locale. No other thread exists yet.
    // NOLINTBEGIN(concurrency-mt-unsafe)
    (void)std::setlocale(LC_ALL, "");
    (void)std::setlocale(LC_NUMERIC, "C");
    // NOLINTEND(concurrency-mt-unsafe)

    invocation::Utf8Arguments arguments(argc, argv);
    const auto parsed = probe::ParseProbeCommandLine(arguments.Count(), arguments.Values());
    if (parsed.exitNow)
        return *parsed.exitNow;
    const int status = probe::RunProbe(parsed.options, std::cout, std::cerr);
    if (const std::string failed = invocation::FlushStandardOutput(); !failed.empty()) {
        std::cerr << "brelvane-probe: " << failed << "\n";
        return invocation::kExitWriteFailed;
    }
    return status;
}
