// The bytes the connections of one thread read into. A connection waits until its socket is
// readable, reads into its thread's buffer and hands every item on before its handler returns, so
// one buffer serves all of them and a connection keeps only an unfinished frame of its own (its
// frame reader's). Handlers of one thread never run inside one another, so no two uses overlap.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "protocol/frame_reader.h"

namespace session {

struct ReadScratch
{
    std::array<std::uint8_t, std::size_t {64} * 1024> bytes {};
    std::vector<protocol::StreamView> items; // what one read completed, pointing into bytes
};

// The calling thread's, made on its first read and freed when the thread ends.
ReadScratch &ThreadReadScratch();

} // namespace session
