// Starting the socket library before the first socket call, as the application does at start-up.
#pragma once

namespace platform {

// Starts the socket library through the current start-up: WSAStartup on Windows, nothing to do
// over POSIX sockets. Returns whether the library can be used.
bool AfxSocketInit();

// Lets a test make the start-up fail (or succeed) without touching the system. Returns the
// start-up in use before; nullptr puts the real one back.
using SocketStartup = bool (*)();
SocketStartup SetSocketStartupForTest(SocketStartup startup);

} // namespace platform
