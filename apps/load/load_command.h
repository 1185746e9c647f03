// The command line of brelvane-load: a run, `merge` and `html`. Each returns the exit status:
// 0 done, 2 bad options or input (with a message naming it), 3 when no terminal could connect.
#pragma once

namespace loadcmd {

int Main(int argc, char **argv);

} // namespace loadcmd
