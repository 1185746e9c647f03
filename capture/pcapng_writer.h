// A session's TCP conversations written as one pcapng file that Wireshark opens: synthesised
// IPv4/TCP packets with a handshake, consistent sequence numbers and right checksums, so its
// stream reassembly works. No capture, no privilege: the bytes are the ones the program recorded.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace capture {

enum class Direction
{
    ClientToServer,
    ServerToClient
};

struct TcpSegment
{
    std::int64_t timestampUs = 0; // microseconds since 1970-01-01 00:00 UTC
    Direction direction = Direction::ClientToServer;
    std::vector<std::uint8_t> bytes;
};

struct TcpConversation
{
    // IPv4 addresses as numbers (127.0.0.1 is 0x7F000001); ports as numbers.
    std::uint32_t clientAddress = 0;
    std::uint16_t clientPort = 0;
    std::uint32_t serverAddress = 0;
    std::uint16_t serverPort = 0;
    std::int64_t startUs = 0; // the handshake's time
    std::vector<TcpSegment> segments; // in the order they went over the wire
    bool closed = false; // end with FINs from both sides, the first from closedBy
    Direction closedBy = Direction::ClientToServer;
    std::int64_t closedUs = 0; // no earlier than the last segment (raised to it if it is)
};

// The file: one section, one raw-IPv4 interface with microsecond timestamps, and every
// conversation's packets merged in time order. Segments above the largest IPv4 packet are split.
std::vector<std::uint8_t> WritePcapng(std::span<const TcpConversation> conversations);

} // namespace capture
