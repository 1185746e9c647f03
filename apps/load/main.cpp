// brelvane-load: many terminals of the session engine against one server, a report of what they
// measured, and the tools to merge and show reports (load_command.cpp).
#include "apps/invocation/command_line.h"
#include "apps/load/load_command.h"

int main(int argc, char **argv)
{
    invocation::Utf8Arguments arguments(argc, argv);
    return loadcmd::Main(arguments.Count(), arguments.Values());
}
