// Reads a capture back: pcapng (as the inspector, the probe and Wireshark write it) or the classic
// pcap (as tcpdump writes it), over raw IPv4, Ethernet, Linux cooked or BSD loopback framing, and
// gives each TCP conversation's payload bytes per direction as the segments that carried them,
// retransmissions dropped. The client of a conversation is the side that sent the SYN, or, when the
// capture began after the handshake, the side that spoke first.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "capture/pcapng_writer.h"

namespace capture {

struct CaptureReading
{
    std::vector<TcpConversation> conversations; // in the order their first packet came
    std::string error; // why the bytes are no capture this reads; empty when read
    std::size_t skippedPackets = 0; // not IPv4/TCP, or cut short by the snapshot length
};

CaptureReading ReadCapture(std::span<const std::uint8_t> file);

} // namespace capture
