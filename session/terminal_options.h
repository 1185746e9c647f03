// How one terminal behaves: where it connects, who it is, what it sends and when, and how it
// reconnects. Filled in by the command line or the load tool, checked by them beforehand.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <asio/ip/address.hpp>

#include "platform/runtime/system_clock.h"
#include "protocol/key_text.h"
#include "session/backoff.h"
#include "session/link_pacer.h"
#include "session/position_source.h"
#include "session/terminal_basics.h"

namespace session {

struct TerminalOptions
{
    std::uint64_t id = 0; // handed back by Terminal::Id() for observers shared by many terminals
    std::string host; // a name or an IPv4 address
    std::uint16_t port = 0;
    std::optional<asio::ip::address_v4> sourceAddress; // the local address to connect from
    Duration connectTimeout = Seconds(10);

    std::u16string imeiText; // read as the window reads it
    protocol::KeyText keyText {}; // frames' checks and replies' checks

    // The first heartbeat one interval after the connection, each next one an interval after the
    // last was due (not after it went out); a beat a stall held back is sent at once, but at most
    // one interval's worth is made up.
    std::optional<Duration> heartbeatEvery;
    std::optional<Duration> positionEvery;
    std::unique_ptr<PositionSource> positions; // used when positionEvery is set
    platform::Clock clock = &platform::Time64; // the time written into position frames
    std::vector<std::vector<std::uint8_t>> handBuilt; // checked frames, sent once each after login

    Duration replyTimeout = Seconds(5); // zero: replies are matched but never awaited
    // A write that has not completed after this long (the server stopped reading) ends the
    // connection: nothing else would, and stopping would wait for it for ever.
    Duration writeTimeout = Seconds(10);
    // Frames queued behind a write under way, at most; a frame past it is dropped and reported,
    // so a server that stops reading costs bounded memory.
    std::size_t maxQueuedFrames = 1024;
    std::size_t frameLimit
        = 0; // after this many frames (login included) the terminal ends; 0: none
    ReconnectPolicy reconnect;
    // Positions kept while the terminal waits to reconnect, and uploaded in order after its next
    // login; the oldest goes when more come. 0: none are kept. At most maxQueuedFrames are taken
    // at the login, the rest dropped and reported.
    std::size_t offlinePositions = 0;
    LinkOptions link; // a slow link's rate and delay, played before each write
};

} // namespace session
