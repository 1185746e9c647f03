// Captures read back: what the writer wrote comes back conversation by conversation, and a
// tcpdump-style pcap over Ethernet, in either byte order, gives each direction's bytes once even
// when a segment was sent twice or overlaps the one before.
#include <gtest/gtest.h>

#include "capture/capture_reader.h"
#include "capture/ipv4_tcp_packet.h"
#include "capture_sample.h"

namespace capturetest {
namespace {

// Builds capture files in memory and checks what capture::ReadCapture makes of them. The sample
// conversations go through WritePcapng and back, a hand-made classic pcap carries a repeated and
// an overlapping segment, and damaged or foreign bytes must give a particular error text.
// PcapBuilder writes the file header when constructed, Packet then appends one record per call,
// and File hands over the bytes gathered so far.
TEST(CaptureReader, ReadsBackEveryConversationThePcapngWriterWrote)
{
    const auto written = SampleConversations();
    const auto file = capture::WritePcapng(written);
    const auto read = capture::ReadCapture(file);
    ASSERT_TRUE(read.error.empty()) << read.error;
    EXPECT_EQ(read.skippedPackets, 0U);
    // This has to stop the test on failure, because the loop indexes both lists with the same i.
    // It also relies on conversations coming back in the order they were written.
    ASSERT_EQ(read.conversations.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(i);
        const auto &w = written[i];
        const auto &r = read.conversations[i];
        EXPECT_EQ(r.clientAddress, w.clientAddress);
        EXPECT_EQ(r.clientPort, w.clientPort);
        EXPECT_EQ(r.serverAddress, w.serverAddress);
        EXPECT_EQ(r.serverPort, w.serverPort);
        // The joined bytes are compared rather than the segments: a 200000-byte payload cannot fit
        // one IPv4 packet, so segment boundaries need not survive.
        EXPECT_EQ(Carried(r, Direction::ClientToServer), Carried(w, Direction::ClientToServer));
        EXPECT_EQ(Carried(r, Direction::ServerToClient), Carried(w, Direction::ServerToClient));
        EXPECT_EQ(r.closed, w.closed);
    }
    // Times come back to the microsecond.
    EXPECT_EQ(read.conversations[0].segments.front().timestampUs, kStartUs + 1000);
}

// A classic pcap of Ethernet frames, as tcpdump -i eth0 writes it, in the byte order asked.
class PcapBuilder
{
public:
    // The magic number goes out in the chosen byte order like every other header field (D4 C3 B2
    // A1 when little-endian), and that is how a reader learns the order of the rest.
    explicit PcapBuilder(bool bigEndian) : m_big(bigEndian)
    {
        Put32(0xA1B2C3D4);
        Put16(2);
        Put16(4);
        Put32(0);
        Put32(0);
        Put32(65535);
        Put32(1); // Ethernet
    }

    void Packet(std::uint32_t seconds, const capture::TcpPacketFields &fields,
        const std::vector<std::uint8_t> &payload)
    {
        // Twelve filler bytes stand for the two MAC addresses, followed by EtherType 0x0800 for
        // IPv4. These are pushed byte by byte because network order holds whatever m_big says; the
        // flag governs the pcap headers alone.
        std::vector<std::uint8_t> frame(12, 0x02);
        frame.push_back(0x08);
        frame.push_back(0x00);
        const auto ip = capture::BuildIpv4TcpPacket(fields, payload);
        frame.insert(frame.end(), ip.begin(), ip.end());
        Put32(seconds);
        Put32(0);
        // Captured length and original length are equal, meaning the packet was not truncated when
        // captured.
        Put32(static_cast<std::uint32_t>(frame.size()));
        Put32(static_cast<std::uint32_t>(frame.size()));
        m_file.insert(m_file.end(), frame.begin(), frame.end());
    }

    // This is the live buffer, not a copy, so a caller that wants to damage the bytes copies them
    // first.
    std::vector<std::uint8_t> &File() { return m_file; }

private:
    void Put16(std::uint16_t v)
    {
        const std::uint8_t a = static_cast<std::uint8_t>(v), b = static_cast<std::uint8_t>(v >> 8);
        m_file.push_back(m_big ? b : a);
        m_file.push_back(m_big ? a : b);
    }
    void Put32(std::uint32_t v)
    {
        // The halves must swap along with the bytes inside them: 1 becomes 00 00 00 01 big-endian
        // and 01 00 00 00 little-endian.
        if (m_big) {
            Put16(static_cast<std::uint16_t>(v >> 16));
            Put16(static_cast<std::uint16_t>(v));
        } else {
            Put16(static_cast<std::uint16_t>(v));
            Put16(static_cast<std::uint16_t>(v >> 16));
        }
    }

    bool m_big;
    std::vector<std::uint8_t> m_file;
};

TEST(CaptureReader, ReadsTcpdumpPcapOverEthernetOnceEachByteWhateverTheByteOrder)
{
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        PcapBuilder pcap(big);
        capture::TcpPacketFields terminal {0x0A000002, 0x0A000001, 51000, 9100, 1, 1000, 5000,
            capture::kTcpAck | capture::kTcpPsh};
        capture::TcpPacketFields server {0x0A000001, 0x0A000002, 9100, 51000, 1, 5000, 1000,
            capture::kTcpAck | capture::kTcpPsh};
        // The capture starts after the handshake: the terminal speaks first.
        pcap.Packet(10, terminal, Pattern(44, 1));
        pcap.Packet(10, terminal, Pattern(44, 1)); // sent again
        server.sequence = 5000;
        pcap.Packet(11, server, Pattern(24, 2));
        terminal.sequence = 1044 - 4; // overlaps the first by four bytes
        auto overlapping = Pattern(44, 1);
        // The first segment covers sequence numbers 1000 to 1043 and this one starts at 1040. It
        // therefore keeps old bytes 40 to 43 and adds 28 new ones from 1044 on.
        overlapping.erase(overlapping.begin(), overlapping.begin() + 40);
        const auto fresh = Pattern(28, 3);
        overlapping.insert(overlapping.end(), fresh.begin(), fresh.end());
        pcap.Packet(12, terminal, overlapping);

        const auto read = capture::ReadCapture(pcap.File());
        ASSERT_TRUE(read.error.empty()) << read.error;
        ASSERT_EQ(read.conversations.size(), 1U);
        const auto &c = read.conversations[0];
        // With no SYN to go by, the sender of the first packet must be taken as the client.
        EXPECT_EQ(c.clientAddress, 0x0A000002U);
        EXPECT_EQ(c.clientPort, 51000);
        EXPECT_EQ(c.serverPort, 9100);
        // 44 + 28 = 72 bytes are expected, although the terminal's three packets carry 44 + 44 +
        // 32 = 120.
        auto expected = Pattern(44, 1);
        expected.insert(expected.end(), fresh.begin(), fresh.end());
        EXPECT_EQ(Carried(c, Direction::ClientToServer), expected);
        EXPECT_EQ(Carried(c, Direction::ServerToClient), Pattern(24, 2));
        EXPECT_EQ(c.segments.front().timestampUs, 10'000'000);
    }
}

TEST(CaptureReader, RefusesWhatIsNoCaptureOrEndsInsideARecord)
{
    auto pcapng = capture::WritePcapng(SampleConversations());
    // Cut by erasing, not resize: GCC 12's sanitizer build reads resize(size() - n) as a growth.
    pcapng.erase(pcapng.end() - 10, pcapng.end());
    PcapBuilder pcap(false);
    pcap.Packet(1, {0x7F000001, 0x7F000001, 1, 2, 0, 0, 0, capture::kTcpAck}, Pattern(10, 1));
    // The copy loses its last three bytes while the record header still declares the full frame
    // length.
    auto cutPcap = pcap.File();
    cutPcap.erase(cutPcap.end() - 3, cutPcap.end());
    struct Case
    {
        const char *name;
        std::vector<std::uint8_t> bytes;
        const char *error;
    };
    // The characters themselves are the input, not the bytes they spell, so the file begins with
    // the letter F and no capture magic.
    const std::string text = "F9 9F 01 00 18 00 00 00 00 00 00 00 04 03 02 01";
    const Case cases[] = {
        {"empty", {}, "not a pcapng or pcap capture"},
        {"hex text", {text.begin(), text.end()}, "not a pcapng or pcap capture"},
        {"pcapng cut", pcapng, "a pcapng block runs past the end of the file"},
        {"pcap cut", cutPcap, "a pcap record runs past the end of the file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(capture::ReadCapture(c.bytes).error, c.error);
    }
}

} // namespace
} // namespace capturetest
