// brelvane-cli decode: hex text (operands, or stdin when there are none) split into frames and
// each one decoded, its check verified when a key is given.
#pragma once

#include <iosfwd>

#include "apps/cli/cli_options.h"

namespace cli {

int RunDecode(const CliOptions &options, std::istream &in, std::ostream &out, std::ostream &err);

} // namespace cli
