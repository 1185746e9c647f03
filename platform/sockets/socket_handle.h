// The program's socket handle: a signed integer, so that "no connection" and "creation failed" are
// plain values the window can hold in one member and the worker can read beside it.
#pragma once

#include <cstdint>

namespace platform {

// Wide enough for a Winsock SOCKET; 0 means no connection and a negative value is the invalid
// socket that a failed creation leaves behind.
using SOCKET = std::intptr_t;

inline constexpr SOCKET kNoSocket = 0;
inline constexpr SOCKET kInvalidSocket = -1;

} // namespace platform
