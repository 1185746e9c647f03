#include "capture/pcapng_writer.h"

#include <algorithm>

#include "capture/tcp_packets.h"

namespace capture {

namespace {

constexpr std::uint32_t kSectionHeaderBlock = 0x0A0D0D0A;
constexpr std::uint32_t kInterfaceDescriptionBlock = 1;
constexpr std::uint32_t kEnhancedPacketBlock = 6;
constexpr std::uint32_t kByteOrderMagic = 0x1A2B3C4D;
// Raw IPv4: no link-layer header to invent. The interface's default resolution is microseconds.
constexpr std::uint16_t kLinktypeIpv4 = 228;

class BlockWriter
{
public:
    explicit BlockWriter(std::vector<std::uint8_t> &file) : file_(file) { }

    void Begin(std::uint32_t type)
    {
        start_ = file_.size();
        Put32(type);
        Put32(0); // total length, filled in by End
    }

    void End()
    {
        while (file_.size() % 4 != 0)
            file_.push_back(0);
        const auto total = static_cast<std::uint32_t>(file_.size() - start_ + 4);
        Put32(total);
        for (int i = 0; i < 4; ++i)
            file_[start_ + 4 + i] = static_cast<std::uint8_t>(total >> (8 * i));
    }

    void Put16(std::uint16_t v)
    {
        file_.push_back(static_cast<std::uint8_t>(v));
        file_.push_back(static_cast<std::uint8_t>(v >> 8));
    }

    void Put32(std::uint32_t v)
    {
        Put16(static_cast<std::uint16_t>(v));
        Put16(static_cast<std::uint16_t>(v >> 16));
    }

    void PutBytes(std::span<const std::uint8_t> bytes)
    {
        file_.insert(file_.end(), bytes.begin(), bytes.end());
    }

private:
    std::vector<std::uint8_t> &file_;
    std::size_t start_ = 0;
};

void WriteHeaderBlocks(BlockWriter &w)
{
    w.Begin(kSectionHeaderBlock);
    w.Put32(kByteOrderMagic);
    w.Put16(1); // version 1.0
    w.Put16(0);
    w.Put32(0xFFFFFFFF); // section length not given
    w.Put32(0xFFFFFFFF);
    w.End();

    w.Begin(kInterfaceDescriptionBlock);
    w.Put16(kLinktypeIpv4);
    w.Put16(0); // reserved
    w.Put32(0); // no snapshot length limit
    w.End();
}

void WritePacketBlock(BlockWriter &w, const TimedPacket &packet)
{
    const auto timestamp = static_cast<std::uint64_t>(packet.timestampUs);
    const auto length = static_cast<std::uint32_t>(packet.ipv4.size());
    w.Begin(kEnhancedPacketBlock);
    w.Put32(0); // the one interface
    w.Put32(static_cast<std::uint32_t>(timestamp >> 32));
    w.Put32(static_cast<std::uint32_t>(timestamp));
    w.Put32(length); // captured
    w.Put32(length); // on the wire
    w.PutBytes(packet.ipv4);
    w.End();
}

} // namespace

std::vector<std::uint8_t> WritePcapng(std::span<const TcpConversation> conversations)
{
    std::vector<TimedPacket> packets;
    for (const TcpConversation &conversation : conversations)
        AppendTcpPackets(conversation, packets);
    // Each conversation's packets are already in order; a stable sort merges them by time.
    std::stable_sort(packets.begin(), packets.end(),
        [](const TimedPacket &a, const TimedPacket &b) { return a.timestampUs < b.timestampUs; });

    std::vector<std::uint8_t> file;
    BlockWriter writer(file);
    WriteHeaderBlocks(writer);
    for (const TimedPacket &packet : packets)
        WritePacketBlock(writer, packet);
    return file;
}

} // namespace capture
