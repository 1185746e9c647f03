// Opens a route file and hands its text to the reader its content calls for.
#include "route/route.h"

namespace route {

RouteResult ReadRouteFile(const std::string &path)
{
    return RouteResult {{}, path + ": routes cannot be read yet"};
}

RouteResult ReadRouteText(std::string_view, std::string_view name)
{
    return RouteResult {{}, std::string(name) + ": routes cannot be read yet"};
}

} // namespace route
