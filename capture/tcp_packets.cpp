#include "capture/tcp_packets.h"

#include <algorithm>

#include "capture/ipv4_tcp_packet.h"

namespace capture {

namespace {

// Any initial sequence numbers will do: Wireshark shows them relative to the SYN.
constexpr std::uint32_t kClientInitialSequence = 0x10000000;
constexpr std::uint32_t kServerInitialSequence = 0x20000000;
constexpr std::uint32_t kWindow = 65535; // as advertised by BuildIpv4TcpPacket, no scaling

struct Side
{
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    std::uint32_t next = 0; // sequence number of the next byte this side sends
    std::uint32_t ackedByPeer = 0; // the peer's latest acknowledgement of this side's bytes
    std::uint16_t ipIdentification = 0;
};

class PacketSynthesiser
{
public:
    PacketSynthesiser(const TcpConversation &c, std::vector<TimedPacket> &out)
        : client_ {c.clientAddress, c.clientPort, kClientInitialSequence, kClientInitialSequence,
            1},
          server_ {
              c.serverAddress, c.serverPort, kServerInitialSequence, kServerInitialSequence, 1},
          now_(c.startUs), out_(out)
    { }

    void Handshake()
    {
        Send(client_, server_, kTcpSyn, {});
        Send(server_, client_, kTcpSyn | kTcpAck, {});
        Send(client_, server_, kTcpAck, {});
    }

    void Data(const TcpSegment &segment)
    {
        AdvanceTo(segment.timestampUs);
        Side &from = SideOf(segment.direction);
        Side &to = PeerOf(segment.direction);
        std::span<const std::uint8_t> rest(segment.bytes);
        while (!rest.empty()) {
            const std::span<const std::uint8_t> chunk
                = rest.first(std::min(rest.size(), kMaxTcpPayload));
            // A real receiver acknowledges before the sender runs out of window; without that
            // Wireshark flags the stream as "window full".
            if (from.next - from.ackedByPeer + chunk.size() > kWindow)
                Send(to, from, kTcpAck, {});
            Send(from, to, kTcpPsh | kTcpAck, chunk);
            rest = rest.subspan(chunk.size());
        }
    }

    void Close(Direction closedBy, std::int64_t closedUs)
    {
        AdvanceTo(closedUs);
        Side &first = SideOf(closedBy);
        Side &second = PeerOf(closedBy);
        Send(first, second, kTcpFin | kTcpAck, {});
        Send(second, first, kTcpFin | kTcpAck, {});
        Send(first, second, kTcpAck, {});
    }

private:
    Side &SideOf(Direction d) { return d == Direction::ClientToServer ? client_ : server_; }
    Side &PeerOf(Direction d) { return d == Direction::ClientToServer ? server_ : client_; }

    void AdvanceTo(std::int64_t us) { now_ = std::max(now_, us); }

    void Send(Side &from, Side &to, std::uint8_t flags, std::span<const std::uint8_t> payload)
    {
        TcpPacketFields fields;
        fields.sourceAddress = from.address;
        fields.destinationAddress = to.address;
        fields.sourcePort = from.port;
        fields.destinationPort = to.port;
        fields.ipIdentification = from.ipIdentification++;
        fields.sequence = from.next;
        fields.flags = flags;
        if (flags & kTcpAck) {
            fields.acknowledgement = to.next;
            to.ackedByPeer = to.next;
        }
        out_.push_back(TimedPacket {now_, BuildIpv4TcpPacket(fields, payload)});
        // SYN and FIN each take one sequence number.
        from.next
            += static_cast<std::uint32_t>(payload.size()) + ((flags & (kTcpSyn | kTcpFin)) ? 1 : 0);
    }

    Side client_;
    Side server_;
    std::int64_t now_;
    std::vector<TimedPacket> &out_;
};

} // namespace

void AppendTcpPackets(const TcpConversation &conversation, std::vector<TimedPacket> &out)
{
    PacketSynthesiser packets(conversation, out);
    packets.Handshake();
    for (const TcpSegment &segment : conversation.segments)
        packets.Data(segment);
    if (conversation.closed)
        packets.Close(conversation.closedBy, conversation.closedUs);
}

} // namespace capture
