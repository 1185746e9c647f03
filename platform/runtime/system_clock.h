// The wall clock as _time64 gives it: whole seconds since 1970-01-01 00:00 UTC. Code that builds
// time-stamped bytes takes a Clock so that a test can hand it a fixed time.
#pragma once

#include <cstdint>

namespace platform {

using Clock = std::int64_t (*)();

std::int64_t Time64();

} // namespace platform
