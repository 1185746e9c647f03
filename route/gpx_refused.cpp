// GPX in a build without pugixml (the Windows cross build: Debian ships pugixml for Linux only).
// The file is recognised as GPX and refused by name, so the operator learns which formats work
// instead of reading a CSV error about a line starting with '<'.
#include "route/route_formats.h"

#include <string>

namespace route {

bool ReadsGpx()
{
    return false;
}

RouteResult ReadGpxRoute(std::string_view, std::string_view name)
{
    return RouteResult {{},
        std::string(name)
            + ": GPX routes are not read by this build; convert the route to CSV "
              "(longitude,latitude[,seconds] lines) or NMEA 0183"};
}

} // namespace route
