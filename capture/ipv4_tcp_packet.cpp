#include "capture/ipv4_tcp_packet.h"

#include <algorithm>

namespace capture {

namespace {

constexpr std::size_t kIpv4HeaderSize = 20;
constexpr std::size_t kTcpHeaderSize = 20;
constexpr std::uint8_t kProtocolTcp = 6;
constexpr std::uint16_t kDontFragment = 0x4000;
constexpr std::uint16_t kWindow = 65535;

std::uint8_t *PutBe16(std::uint8_t *p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
    return p + 2;
}

std::uint8_t *PutBe32(std::uint8_t *p, std::uint32_t v)
{
    p = PutBe16(p, static_cast<std::uint16_t>(v >> 16));
    return PutBe16(p, static_cast<std::uint16_t>(v));
}

} // namespace

std::uint16_t InternetChecksum(std::span<const std::uint8_t> bytes, std::uint32_t partialSum)
{
    std::uint64_t sum = partialSum;
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2)
        sum += std::uint32_t(bytes[i]) << 8 | bytes[i + 1];
    if (i < bytes.size())
        sum += std::uint32_t(bytes[i]) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

std::vector<std::uint8_t> BuildIpv4TcpPacket(
    const TcpPacketFields &f, std::span<const std::uint8_t> payload)
{
    const std::size_t tcpLength = kTcpHeaderSize + payload.size();
    std::vector<std::uint8_t> packet(kIpv4HeaderSize + tcpLength);
    std::uint8_t *ip = packet.data();
    std::uint8_t *p = ip;
    *p++ = 0x45; // version 4, five words of header
    *p++ = 0;
    p = PutBe16(p, static_cast<std::uint16_t>(packet.size()));
    p = PutBe16(p, f.ipIdentification);
    p = PutBe16(p, kDontFragment);
    *p++ = 64; // TTL
    *p++ = kProtocolTcp;
    p = PutBe16(p, 0); // checksum, below
    p = PutBe32(p, f.sourceAddress);
    p = PutBe32(p, f.destinationAddress);
    PutBe16(ip + 10, InternetChecksum({ip, kIpv4HeaderSize}));

    std::uint8_t *tcp = ip + kIpv4HeaderSize;
    p = PutBe16(tcp, f.sourcePort);
    p = PutBe16(p, f.destinationPort);
    p = PutBe32(p, f.sequence);
    p = PutBe32(p, f.acknowledgement);
    *p++ = 5 << 4; // five words of header, no options
    *p++ = f.flags;
    p = PutBe16(p, kWindow);
    p = PutBe16(p, 0); // checksum, below
    p = PutBe16(p, 0); // urgent pointer
    std::copy(payload.begin(), payload.end(), p);

    // The pseudo-header: both addresses, the protocol and the TCP length.
    const std::uint32_t pseudo = (f.sourceAddress >> 16) + (f.sourceAddress & 0xFFFF)
        + (f.destinationAddress >> 16) + (f.destinationAddress & 0xFFFF) + kProtocolTcp
        + static_cast<std::uint32_t>(tcpLength);
    PutBe16(tcp + 16, InternetChecksum({tcp, tcpLength}, pseudo));
    return packet;
}

} // namespace capture
