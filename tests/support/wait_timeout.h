// How long any test waits for something that should happen: long enough for a loaded machine under
// a sanitizer, so a test that waits this long has failed.
#pragma once

#include <chrono>

namespace testsupport {

using std::chrono::milliseconds;

inline constexpr milliseconds kWaitTimeout {5000};

} // namespace testsupport
