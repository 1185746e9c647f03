// The packets of one TCP conversation: handshake, data, the receiver's ACK where the sender would
// otherwise fill its window, and the closing FINs, each as a whole IPv4 packet with its time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "capture/pcapng_writer.h"

namespace capture {

// IPv4 total length is 16 bits: 20 bytes of IPv4 header and 20 of TCP header leave this much.
inline constexpr std::size_t kMaxTcpPayload = 65535 - 40;

struct TimedPacket
{
    std::int64_t timestampUs = 0;
    std::vector<std::uint8_t> ipv4; // IPv4 header, TCP header, payload
};

// Appends the conversation's packets to out, times never going backwards.
void AppendTcpPackets(const TcpConversation &conversation, std::vector<TimedPacket> &out);

} // namespace capture
