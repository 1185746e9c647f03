// An MD5 that is not ours, for tests to hold ours against: OpenSSL's on Linux and the system's own
// (bcrypt) on Windows, where no OpenSSL is built for the cross compiler.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace testsupport {

// The 16 digest bytes of data.
std::vector<std::uint8_t> ReferenceMd5(std::span<const std::uint8_t> data);

} // namespace testsupport
