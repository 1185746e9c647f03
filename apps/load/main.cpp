// brelvane-load: many terminals of the session engine against one server, a report of what they
// measured, and the tools to merge and show reports (load_command.cpp).
#include "apps/load/load_command.h"

int main(int argc, char **argv)
{
    return loadcmd::Main(argc, argv);
}
