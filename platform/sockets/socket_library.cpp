#include "platform/sockets/socket_library.h"

#include "platform/sockets/socket_calls.h"

#include <atomic>

namespace platform {

namespace {

bool RealStartup()
{
    return StartSocketLibrary();
}

std::atomic<SocketStartup> g_startup {&RealStartup};

} // namespace

bool AfxSocketInit()
{
    return g_startup.load()();
}

SocketStartup SetSocketStartupForTest(SocketStartup startup)
{
    return g_startup.exchange(startup != nullptr ? startup : &RealStartup);
}

} // namespace platform
