// How the reference server behaves: where it listens, which keys it checks with, and the
// misbehaviours tests ask of it (late replies, no replies, dropping a connection).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "protocol/key_text.h"

namespace refserver {

struct ServerConfig
{
    std::string bindAddress = "127.0.0.1";
    std::uint16_t port = 0; // 0: the system picks a free one
    unsigned threads = 1; // one io_context each; connections are spread over them

    // Checks frames of terminals not listed in keysByImei, and frames before a login. With no
    // key given it is the empty key's text (32 zero bytes), as the window uses for an empty key.
    protocol::KeyText defaultKeyText {};
    std::unordered_map<std::int64_t, protocol::KeyText> keysByImei;

    std::chrono::milliseconds replyDelay {0};
    bool reply = true;
    std::uint64_t dropAfterFrames = 0; // close a connection after its Nth frame; 0: never
};

} // namespace refserver
