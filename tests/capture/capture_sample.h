// Two conversations with the cases a capture must get right: both directions, one-byte and empty
// segments, payloads above one IPv4 packet in each direction, times out of order, one closed by the
// server and one left open.
#pragma once

#include <vector>

#include "capture/pcapng_writer.h"

namespace capturetest {

using capture::Direction;
using capture::TcpConversation;
using capture::TcpSegment;

inline std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
    return bytes;
}

// 2026-12-16 06:00:00 UTC plus a few microseconds, so the fraction shows.
inline constexpr std::int64_t kStartUs = 1797400800'000123;

inline std::vector<TcpConversation> SampleConversations()
{
    TcpConversation first;
    first.clientAddress = 0x7F000001;
    first.clientPort = 40000;
    first.serverAddress = 0x7F000002;
    first.serverPort = 9100;
    first.startUs = kStartUs;
    first.segments = {
        {kStartUs + 1000, Direction::ClientToServer, Pattern(44, 1)},
        {kStartUs + 2500, Direction::ServerToClient, Pattern(10, 2)},
        {kStartUs + 2400, Direction::ClientToServer, Pattern(1, 3)}, // clock stepped back
        {kStartUs + 3000, Direction::ClientToServer, {}},
        {kStartUs + 4000, Direction::ClientToServer, Pattern(200000, 4)},
        {kStartUs + 5000, Direction::ServerToClient, Pattern(70000, 5)},
        {kStartUs + 5000, Direction::ServerToClient, Pattern(3, 6)},
    };
    first.closed = true;
    first.closedBy = Direction::ServerToClient;
    first.closedUs = kStartUs + 6000;

    TcpConversation second;
    second.clientAddress = 0x7F000001;
    second.clientPort = 40002;
    second.serverAddress = 0x7F000001;
    second.serverPort = 9101;
    second.startUs = kStartUs + 1500;
    second.segments = {
        {kStartUs + 1600, Direction::ClientToServer, Pattern(28, 7)},
        {kStartUs + 7000, Direction::ServerToClient, Pattern(20, 8)},
    };
    return {first, second};
}

// What each direction of a conversation carried, in order.
inline std::vector<std::uint8_t> Carried(const TcpConversation &c, Direction d)
{
    std::vector<std::uint8_t> bytes;
    for (const TcpSegment &s : c.segments) {
        if (s.direction == d)
            bytes.insert(bytes.end(), s.bytes.begin(), s.bytes.end());
    }
    return bytes;
}

} // namespace capturetest
