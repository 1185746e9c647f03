// Every terminal holds one socket: the run needs about one descriptor per terminal. The soft limit
// is raised to the hard one at start; a run that still does not fit is refused before anything
// connects, rather than failing part-way with thousands of connections open.
#pragma once

#include <cstdint>
#include <string>

#include "apps/invocation/descriptor_limit.h"

namespace loadrun {

// Descriptors kept for the program itself: standard streams, event loops, the report file.
inline constexpr std::uint64_t kReservedDescriptors = 64;

// Empty when terminals fit under limit; otherwise a refusal naming both numbers.
std::string DescriptorRefusal(std::uint64_t terminals, const invocation::DescriptorLimit &limit);

} // namespace loadrun
