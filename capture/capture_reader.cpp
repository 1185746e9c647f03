/*
 * Turns the bytes of a capture file into TCP conversations. ReadCapture picks a format from the
 * leading bytes; ReadPcapng or ReadPcap then walks the blocks or records, works out each packet's
 * time in microseconds and link type, and hands the frame to one Conversations object. That object
 * strips the link, IP and TCP headers, finds or opens the conversation and appends the payload
 * bytes not yet seen. Packets must arrive in file order, since the expected sequence numbers carry
 * over from one packet to the next. A damaged file yields an error and no conversations, because
 * they are moved out only after the whole walk.
 */
#include "capture/capture_reader.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace capture {

namespace {

// The bytes 0A 0D 0D 0A read the same in either order, so a section header is recognised before
// its byte order is known.
constexpr std::uint32_t kSectionHeaderBlock = 0x0A0D0D0A;
constexpr std::uint32_t kInterfaceDescriptionBlock = 1;
constexpr std::uint32_t kSimplePacketBlock = 3;
constexpr std::uint32_t kEnhancedPacketBlock = 6;

constexpr std::uint16_t kLinkNull = 0, kLinkEthernet = 1, kLinkRaw = 101, kLinkLinuxSll = 113,
                        kLinkIpv4 = 228, kLinkLinuxSll2 = 276;

// U16 and U32 check no bounds: callers must have established the range first, with Has or a length
// test.
struct Reader
{
    std::span<const std::uint8_t> bytes;
    bool bigEndian = false;

    // Subtracts instead of adding at and size, as the sum could wrap and pass the test.
    bool Has(std::size_t at, std::size_t size) const
    {
        return at <= bytes.size() && size <= bytes.size() - at;
    }
    std::uint16_t U16(std::size_t at) const
    {
        return bigEndian ? static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1])
                         : static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
    }
    std::uint32_t U32(std::size_t at) const
    {
        const std::uint32_t a = U16(at), b = U16(at + 2);
        return bigEndian ? (a << 16 | b) : (b << 16 | a);
    }
};

// Packet headers are in network order whatever the byte order of the capture file, so they bypass
// Reader.
std::uint16_t Net16(std::span<const std::uint8_t> p, std::size_t at)
{
    return static_cast<std::uint16_t>(p[at] << 8 | p[at + 1]);
}

std::uint32_t Net32(std::span<const std::uint8_t> p, std::size_t at)
{
    return std::uint32_t {Net16(p, at)} << 16 | Net16(p, at + 2);
}

// One side of a conversation as it goes: where its next byte is expected.
struct Flow
{
    bool started = false;
    std::uint32_t next = 0;
};

// m_index gives a position that is valid in both m_conversations and m_flows, so the two must grow
// together. The key is stored only in the direction of the packet that opened the conversation,
// which is why a lookup tries both directions.
class Conversations
{
public:
    void Packet(std::int64_t timeUs, std::uint16_t link, std::span<const std::uint8_t> frame,
        std::size_t &skipped)
    {
        std::size_t ip = 0;
        switch (link) {
        case kLinkRaw:
        case kLinkIpv4:
            break;
        case kLinkNull:
            ip = 4;
            break;
        case kLinkEthernet: {
            ip = 14;
            // A VLAN tag pushes the EtherType from offset 12 to 16 and the IP header from 14 to
            // 18, so the type is at ip - 2 either way.
            if (frame.size() >= 18 && Net16(frame, 12) == 0x8100)
                ip = 18;
            if (frame.size() < ip || Net16(frame, ip - 2) != 0x0800) {
                ++skipped;
                return;
            }
            break;
        }
        case kLinkLinuxSll:
            ip = 16;
            break;
        case kLinkLinuxSll2:
            ip = 20;
            break;
        default:
            ++skipped;
            return;
        }
        if (frame.size() < ip + 20 || (frame[ip] >> 4) != 4 || frame[ip + 9] != 6) {
            ++skipped;
            return;
        }
        const std::size_t ipHeader = static_cast<std::size_t>(frame[ip] & 0x0FU) * 4U;
        // The payload length comes from the IP total, not the frame size, which may include
        // padding: a 40-byte packet in a 60-byte Ethernet frame ends at 54, and the last 6 bytes
        // are ignored.
        const std::size_t ipTotal = Net16(frame, ip + 2);
        const std::size_t tcp = ip + ipHeader;
        if (frame.size() < tcp + 20 || ipTotal < ipHeader + 20 || frame.size() < ip + ipTotal) {
            ++skipped;
            return;
        }
        const std::size_t tcpHeader = static_cast<std::size_t>(frame[tcp + 12] >> 4) * 4U;
        // Keeps the payload length computed below from wrapping below zero.
        if (ipTotal < ipHeader + tcpHeader) {
            ++skipped;
            return;
        }
        const std::uint32_t source = Net32(frame, ip + 12), destination = Net32(frame, ip + 16);
        const std::uint16_t sourcePort = Net16(frame, tcp), destinationPort = Net16(frame, tcp + 2);
        const std::uint32_t sequence = Net32(frame, tcp + 4);
        const std::uint8_t flags = frame[tcp + 13];
        auto payload = frame.subspan(tcp + tcpHeader, ipTotal - ipHeader - tcpHeader);

        const auto forward = std::make_tuple(source, sourcePort, destination, destinationPort);
        const auto backward = std::make_tuple(destination, destinationPort, source, sourcePort);
        auto found = m_index.find(forward);
        if (found == m_index.end())
            found = m_index.find(backward);
        // Masks SYN and ACK together, so a SYN-ACK does not count: that one comes from the server.
        const bool synOnly = (flags & 0x12U) == 0x02U;
        if (found == m_index.end()) {
            // The client is the SYN's sender, else whoever speaks first; a bare ACK waits.
            if (!synOnly && payload.empty())
                return;
            TcpConversation c;
            c.clientAddress = source;
            c.clientPort = sourcePort;
            c.serverAddress = destination;
            c.serverPort = destinationPort;
            c.startUs = timeUs;
            m_conversations.push_back(std::move(c));
            m_flows.emplace_back();
            found = m_index.emplace(forward, m_conversations.size() - 1).first;
        }
        const std::size_t index = found->second;
        TcpConversation &c = m_conversations[index];
        const Direction direction = (source == c.clientAddress && sourcePort == c.clientPort)
            ? Direction::ClientToServer
            : Direction::ServerToClient;
        Flow &flow = m_flows[index][direction == Direction::ClientToServer ? 0 : 1];
        if (flags & 0x02U) { // SYN: the data starts one further
            flow.started = true;
            flow.next = sequence + 1;
            return;
        }
        // Only the first FIN or RST sets the closing side and time. Data in the same packet is
        // still taken below.
        if ((flags & 0x05U) != 0 && !c.closed) { // FIN or RST
            c.closed = true;
            c.closedBy = direction;
            c.closedUs = timeUs;
        }
        if (payload.empty())
            return;
        // Without a captured SYN, the direction starts at its first payload byte.
        if (!flow.started) {
            flow.started = true;
            flow.next = sequence;
        }
        // Bytes before the next expected one were seen already (a retransmission).
        const auto offset = static_cast<std::int32_t>(flow.next - sequence);
        // The signed difference survives sequence wrap-around: next 5 and sequence 0xFFFFFFFB give
        // 10. With next 1100, sequence 1000 and 150 bytes, 100 are cut and 50 kept. A negative
        // offset is a gap, and nothing is cut.
        if (offset > 0) {
            if (static_cast<std::size_t>(offset) >= payload.size())
                return;
            payload = payload.subspan(static_cast<std::size_t>(offset));
        }
        // The payload is already trimmed here, so the example gives 1000 + 100 + 50 = 1150.
        flow.next = sequence + static_cast<std::uint32_t>(std::max(offset, 0))
            + static_cast<std::uint32_t>(payload.size());
        c.segments.push_back({timeUs, direction, {payload.begin(), payload.end()}});
    }

    // Empties the object, so it is called once, after the last packet.
    std::vector<TcpConversation> Take() { return std::move(m_conversations); }

private:
    using Key = std::tuple<std::uint32_t, std::uint16_t, std::uint32_t, std::uint16_t>;
    std::map<Key, std::size_t> m_index;
    std::vector<TcpConversation> m_conversations;
    // Slot 0 is client to server, slot 1 the reverse.
    std::vector<std::array<Flow, 2>> m_flows;
};

// Units per second of an interface's timestamps, from its if_tsresol option.
std::int64_t TimestampUnits(const Reader &r, std::size_t options, std::size_t end)
{
    // Microseconds apply when the option is absent.
    std::int64_t units = 1'000'000;
    while (r.Has(options, 4) && options + 4 <= end) {
        const std::uint16_t code = r.U16(options), length = r.U16(options + 2);
        if (code == 0)
            break;
        if (code == 9 && length >= 1 && r.Has(options + 4, 1)) {
            const std::uint8_t resolution = r.bytes[options + 4];
            // The high bit selects powers of two over powers of ten: 9 gives 1,000,000,000 units,
            // 0x8A gives 1024.
            const unsigned exponent = resolution & 0x7FU;
            units = 1;
            for (unsigned i = 0; i < exponent && units < (std::int64_t {1} << 60); ++i)
                units *= (resolution & 0x80U) ? 2 : 10;
        }
        // Values are padded to four bytes, so a one-byte option advances by 8.
        options += 4 + ((length + 3U) & ~3U);
    }
    return units;
}

std::int64_t ToMicroseconds(std::uint64_t stamp, std::int64_t units)
{
    // Whole seconds and remainder are scaled separately, since multiplying a present-day
    // nanosecond stamp by a million would overflow. At 1,000,000,000 units, 2,500,000,999 becomes
    // 2,500,000.
    const auto perSecond = static_cast<std::uint64_t>(units);
    return static_cast<std::int64_t>(
        stamp / perSecond * 1'000'000 + (stamp % perSecond) * 1'000'000 / perSecond);
}

CaptureReading ReadPcapng(std::span<const std::uint8_t> file)
{
    CaptureReading out;
    Conversations conversations;
    Reader r {file};
    struct Interface
    {
        std::uint16_t link;
        std::int64_t units;
    };
    std::vector<Interface> interfaces;
    std::size_t at = 0;
    while (r.Has(at, 12)) {
        if (r.U32(at) == kSectionHeaderBlock || (file[at] == 0x0A && file[at + 1] == 0x0D)) {
            // Must precede the reads of type and length, which depend on the order. The header's
            // byte-order magic starts with 0x1A when big-endian.
            r.bigEndian = file[at + 8] == 0x1A;
            // Interface ids restart at zero in each section.
            interfaces.clear();
        }
        const std::uint32_t type = r.U32(at), length = r.U32(at + 4);
        // Type, length and the repeated trailing length take 12 bytes, so the minimum also
        // guarantees that the walk advances.
        if (length < 12 || length % 4 != 0 || !r.Has(at, length)) {
            out.error = "a pcapng block runs past the end of the file";
            return out;
        }
        const std::size_t end = at + length - 4;
        if (type == kInterfaceDescriptionBlock && length >= 20) {
            interfaces.push_back({r.U16(at + 8), TimestampUnits(r, at + 16, end)});
        } else if (type == kEnhancedPacketBlock && length >= 32) {
            const std::uint32_t id = r.U32(at + 8);
            const std::uint32_t captured = r.U32(at + 20);
            if (id < interfaces.size() && at + 28 + captured <= end) {
                const std::uint64_t stamp = std::uint64_t {r.U32(at + 12)} << 32 | r.U32(at + 16);
                conversations.Packet(ToMicroseconds(stamp, interfaces[id].units),
                    interfaces[id].link, file.subspan(at + 28, captured), out.skippedPackets);
            } else {
                ++out.skippedPackets;
            }
        } else if (type == kSimplePacketBlock && length >= 16 && !interfaces.empty()) {
            // Simple packets carry no timestamp or interface id, hence time 0 and the first
            // interface. The span may include block padding, which the IP total cuts off.
            conversations.Packet(
                0, interfaces[0].link, file.subspan(at + 12, end - (at + 12)), out.skippedPackets);
        }
        at += length;
    }
    out.conversations = conversations.Take();
    return out;
}

CaptureReading ReadPcap(std::span<const std::uint8_t> file, bool bigEndian, bool nanoseconds)
{
    CaptureReading out;
    Conversations conversations;
    Reader r {file, bigEndian};
    // Reads the 24-byte file header unchecked; ReadCapture has tested the size.
    const auto link = static_cast<std::uint16_t>(r.U32(20));
    std::size_t at = 24;
    while (r.Has(at, 16)) {
        const std::uint32_t seconds = r.U32(at), fraction = r.U32(at + 4);
        const std::uint32_t captured = r.U32(at + 8);
        if (!r.Has(at + 16, captured)) {
            out.error = "a pcap record runs past the end of the file";
            return out;
        }
        const std::int64_t us
            = std::int64_t {seconds} * 1'000'000 + (nanoseconds ? fraction / 1000 : fraction);
        conversations.Packet(us, link, file.subspan(at + 16, captured), out.skippedPackets);
        at += 16 + captured;
    }
    out.conversations = conversations.Take();
    return out;
}

} // namespace

CaptureReading ReadCapture(std::span<const std::uint8_t> file)
{
    if (file.size() >= 12 && file[0] == 0x0A && file[1] == 0x0D && file[2] == 0x0D
        && file[3] == 0x0A)
        return ReadPcapng(file);
    if (file.size() >= 24) {
        // The top byte is widened first because shifting it as an int could overflow.
        const std::uint32_t little
            = file[0] | file[1] << 8 | file[2] << 16 | std::uint32_t {file[3]} << 24;
        const std::uint32_t big
            = file[3] | file[2] << 8 | file[1] << 16 | std::uint32_t {file[0]} << 24;
        for (const auto &[magic, nanoseconds] :
            {std::pair {0xA1B2C3D4U, false}, std::pair {0xA1B23C4DU, true}}) {
            // The order in which the magic matches gives the file's byte order: D4 C3 B2 A1
            // matches as little-endian.
            if (little == magic)
                return ReadPcap(file, false, nanoseconds);
            if (big == magic)
                return ReadPcap(file, true, nanoseconds);
        }
    }
    CaptureReading out;
    out.error = "not a pcapng or pcap capture";
    return out;
}

} // namespace capture
