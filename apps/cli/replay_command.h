// brelvane-cli replay: the terminal's side of a capture (tcpdump, Wireshark, the inspector's
// 保存抓包, a probe reproducer) played against a server, each frame re-signed with the key given
// here and, when asked, the login's IMEI swapped, paced by the capture's own times, and the
// server's replies matched and verified as in a live run.
#pragma once

#include <iosfwd>

#include "apps/cli/cli_options.h"

namespace cli {

int RunReplay(const CliOptions &options, std::ostream &out, std::ostream &err);

} // namespace cli
