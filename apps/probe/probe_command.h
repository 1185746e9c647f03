// What brelvane-probe does with its options: checks what the parser cannot (the key, the IMEIs,
// the scenario names, an output file), runs the scenarios and the fuzzing, and writes the outputs.
// Reached by the tests without a process.
#pragma once

#include <ostream>

#include "apps/probe/probe_options.h"

namespace probe {

// Returns the exit status; out takes the table or the JSON lines, err the refusals.
int RunProbe(const ProbeOptions &options, std::ostream &out, std::ostream &err);

} // namespace probe
