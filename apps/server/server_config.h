// How the reference server behaves: where it listens, which keys it checks with, the limits that
// keep one connection from holding it (idle time, body length, replies owed), and the
// misbehaviours tests ask of it (late replies, no replies, dropping a connection).
#pragma once

#include <chrono>
#include <cstddef>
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
    // Other processes may listen on the same port (SO_REUSEPORT): the workers of --workers.
    bool reusePort = false;

    // Checks frames of terminals not listed in keysByImei, and frames before a login. With no
    // key given it is the empty key's text (32 zero bytes), as the window uses for an empty key.
    protocol::KeyText defaultKeyText {};
    std::unordered_map<std::int64_t, protocol::KeyText> keysByImei;

    // A connection that neither sends a byte nor takes a reply for this long is closed, so silent
    // terminals and half-open connections do not hold a descriptor for ever; 0: never.
    std::chrono::milliseconds idleTimeout {std::chrono::seconds(120)};
    // A header claiming a longer body is skipped as unrecognised bytes: a lying length holds no
    // more than this (and the connection's idle time) while its body is awaited.
    std::size_t maxBodyLength = 4096;
    // While a connection owes this many replies (not yet taken by the client, or held back by
    // replyDelay), the server reads nothing more from it: a client that sends and never reads
    // meets its own full socket instead of growing the server's memory.
    std::size_t maxOwedReplies = 1024;

    std::chrono::milliseconds replyDelay {0};
    bool reply = true;
    std::uint64_t dropAfterFrames = 0; // close a connection after its Nth frame; 0: never
};

} // namespace refserver
