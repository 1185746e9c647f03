// One IPv4 packet carrying one TCP segment, with both checksums computed.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace capture {

inline constexpr std::uint8_t kTcpFin = 0x01;
inline constexpr std::uint8_t kTcpSyn = 0x02;
inline constexpr std::uint8_t kTcpPsh = 0x08;
inline constexpr std::uint8_t kTcpAck = 0x10;

struct TcpPacketFields
{
    std::uint32_t sourceAddress = 0, destinationAddress = 0;
    std::uint16_t sourcePort = 0, destinationPort = 0;
    std::uint16_t ipIdentification = 0;
    std::uint32_t sequence = 0, acknowledgement = 0;
    std::uint8_t flags = 0;
};

// Header bytes and payload; the payload must fit one IPv4 packet (65495 bytes at most).
std::vector<std::uint8_t> BuildIpv4TcpPacket(
    const TcpPacketFields &fields, std::span<const std::uint8_t> payload);

// The Internet checksum (ones' complement of the ones' complement sum of 16-bit words) over the
// bytes, starting from a partial sum; a packet whose stored checksum is right sums to 0.
std::uint16_t InternetChecksum(std::span<const std::uint8_t> bytes, std::uint32_t partialSum = 0);

} // namespace capture
