// The capture writer read back two ways: by a small reader of our own that checks every block,
// checksum and sequence number, and by tshark, whose TCP analysis must find nothing to flag and
// whose stream reassembly must give back the bytes that were written.
#include "capture/pcapng_writer.h"

#include <map>

#include <gtest/gtest.h>

#include "capture_sample.h"
#include "tests/support/tshark_runner.h"

namespace {

using capture::Direction;
using namespace capturetest;
using Bytes = std::vector<std::uint8_t>;

// Parses the output of capture::WritePcapng independently of the project's own reader and compares
// it with the sample conversations. ReadPcapng walks the blocks and returns the IPv4 packets; the
// first test then replays them as a small TCP receiver, keeping one DirectionSeen per sender. The
// PcapngInTshark tests write the same capture to a file and have tshark judge the checksums and
// analysis, then reassemble each stream. Those tests are skipped where tshark is not found.
std::uint32_t Le32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
        | std::uint32_t(p[3]) << 24;
}

std::uint32_t Be16(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) << 8 | p[1];
}

std::uint32_t Be32(const std::uint8_t *p)
{
    return Be16(p) << 16 | Be16(p + 2);
}

// Sum of 16-bit big-endian words folded to 16 bits; a right checksum makes it 0xFFFF.
std::uint32_t FoldedSum(const std::uint8_t *p, std::size_t n, std::uint64_t sum = 0)
{
    // An odd last byte counts as the high half of a word padded with zero, as the Internet
    // checksum requires.
    for (std::size_t i = 0; i < n; i += 2)
        sum += std::uint32_t(p[i]) << 8 | (i + 1 < n ? p[i + 1] : 0);
    // Carries are added back until none remain: 0x1FFFE becomes 0xFFFE + 1 = 0xFFFF.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint32_t>(sum);
}

struct Packet
{
    std::int64_t timestampUs;
    Bytes ip;
};

// Every block checked for its framing; the packets of the Enhanced Packet Blocks returned.
std::vector<Packet> ReadPcapng(const Bytes &file)
{
    std::vector<Packet> packets;
    std::size_t at = 0;
    int block = 0;
    while (at < file.size()) {
        // Twelve bytes is the smallest block: type, length, and the length repeated at the end.
        EXPECT_LE(at + 12, file.size());
        const std::uint32_t type = Le32(&file[at]);
        const std::uint32_t length = Le32(&file[at + 4]);
        EXPECT_EQ(length % 4, 0u);
        EXPECT_LE(at + length, file.size());
        // The checks above do not stop the function, so this does. A length of 0 would otherwise
        // leave the loop at the same offset for ever.
        if (length < 12 || at + length > file.size())
            return {};
        EXPECT_EQ(Le32(&file[at + length - 4]), length) << "block " << block;
        const std::uint8_t *body = &file[at + 8];
        if (block == 0) {
            EXPECT_EQ(type, 0x0A0D0D0Au);
            // Reading the byte-order magic correctly with Le32 shows that the section is
            // little-endian, which the other reads here depend on.
            EXPECT_EQ(Le32(body), 0x1A2B3C4Du);
        } else if (block == 1) {
            EXPECT_EQ(type, 1u);
            EXPECT_EQ(body[0] | body[1] << 8, 228); // raw IPv4
        } else {
            EXPECT_EQ(type, 6u);
            // The timestamp is stored as two 32-bit words with the high one first, even in a
            // little-endian file.
            const std::uint64_t ts = std::uint64_t(Le32(body + 4)) << 32 | Le32(body + 8);
            const std::uint32_t captured = Le32(body + 12);
            EXPECT_EQ(Le32(body + 16), captured);
            // 8 bytes of block header and 20 of fixed fields precede the data, and 4 bytes of
            // length follow it. Padding makes the block longer than the sum: 41 captured bytes
            // need 73, so the block takes at least 76.
            EXPECT_LE(28 + captured + 4, length);
            packets.push_back(
                {static_cast<std::int64_t>(ts), Bytes(body + 20, body + 20 + captured)});
        }
        at += length;
        ++block;
    }
    return packets;
}

// Receiver state for one sender. next is the sequence number its next packet must carry, and
// ackedByPeer is the latest acknowledgement sent back to it, so their difference is the data still
// in flight.
struct DirectionSeen
{
    bool synSeen = false;
    std::uint32_t next = 0;
    std::uint32_t ackedByPeer = 0;
    Bytes payload;
    bool finSeen = false;
};

TEST(PcapngWriter, WritesPacketsWhoseChecksumsSequenceNumbersAndPayloadsHoldUp)
{
    const auto conversations = SampleConversations();
    const std::vector<Packet> packets = ReadPcapng(capture::WritePcapng(conversations));
    ASSERT_FALSE(packets.empty());

    std::map<std::pair<std::uint32_t, std::uint32_t>, DirectionSeen>
        seen; // (address, port) of the sender
    std::int64_t lastTime = 0;
    for (const Packet &packet : packets) {
        const std::uint8_t *ip = packet.ip.data();
        // The sample holds a segment stamped 100 microseconds before its predecessor, so the
        // writer has to keep packet times from running backwards.
        EXPECT_GE(packet.timestampUs, lastTime);
        lastTime = packet.timestampUs;
        // 0x45 means IPv4 with a header of five 32-bit words; the fixed offset of 20 to the TCP
        // header depends on it.
        ASSERT_EQ(ip[0], 0x45);
        ASSERT_EQ(Be16(ip + 2), packet.ip.size());
        EXPECT_EQ(ip[9], 6);
        EXPECT_EQ(FoldedSum(ip, 20), 0xFFFFu);
        const std::uint8_t *tcp = ip + 20;
        const std::size_t tcpLength = packet.ip.size() - 20;
        // The TCP checksum also covers a pseudo-header: both addresses, protocol number 6 and the
        // TCP length.
        const std::uint64_t pseudo = FoldedSum(ip + 12, 8) + 6 + tcpLength;
        EXPECT_EQ(FoldedSum(tcp, tcpLength, pseudo), 0xFFFFu);

        const std::uint8_t flags = tcp[13];
        const std::size_t payloadLength = tcpLength - (tcp[12] >> 4) * 4;
        // The reference stays valid when the next lookup inserts the peer, because std::map does
        // not move its elements.
        DirectionSeen &d = seen[{Be32(ip + 12), Be16(tcp)}];
        if (flags & 0x10)
            seen[{Be32(ip + 16), Be16(tcp + 2)}].ackedByPeer = Be32(tcp + 8);
        if (flags & 0x02) {
            EXPECT_FALSE(d.synSeen);
            EXPECT_EQ(payloadLength, 0u);
            d.synSeen = true;
            // A SYN uses up one sequence number although it carries no data; a FIN does the same
            // further down.
            d.next = Be32(tcp + 4) + 1;
            continue;
        }
        ASSERT_TRUE(d.synSeen);
        EXPECT_FALSE(d.finSeen && payloadLength > 0);
        EXPECT_EQ(Be32(tcp + 4), d.next) << "sequence number follows the bytes before it";
        // The 200000-byte payload passes only if the peer acknowledges along the way, since three
        // full windows hold just 196605 bytes.
        EXPECT_LE(d.next + payloadLength - d.ackedByPeer, 65535u) << "within the peer's window";
        d.payload.insert(d.payload.end(), tcp + tcpLength - payloadLength, tcp + tcpLength);
        d.next += static_cast<std::uint32_t>(payloadLength) + ((flags & 0x01) ? 1 : 0);
        // Updated last, so a FIN packet may itself carry data but nothing after it may.
        d.finSeen = d.finSeen || (flags & 0x01);
    }

    // Two conversations have two endpoints each. Checking this first matters because the lookups
    // below would quietly insert a missing endpoint.
    ASSERT_EQ(seen.size(), 4u);
    for (const auto &c : conversations) {
        const DirectionSeen &fromClient = seen[{c.clientAddress, c.clientPort}];
        const DirectionSeen &fromServer = seen[{c.serverAddress, c.serverPort}];
        EXPECT_EQ(fromClient.payload, Carried(c, Direction::ClientToServer));
        EXPECT_EQ(fromServer.payload, Carried(c, Direction::ServerToClient));
        EXPECT_EQ(fromClient.finSeen, c.closed);
        EXPECT_EQ(fromServer.finSeen, c.closed);
    }
    EXPECT_EQ(packets.front().timestampUs, kStartUs);
}

TEST(PcapngWriter, WritesAnEmptyCaptureForNoConversations)
{
    EXPECT_TRUE(ReadPcapng(capture::WritePcapng({})).empty());
}

constexpr unsigned long kExpertNote = 0x400000; // PI_NOTE in Wireshark's expert info

class PcapngInTshark : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (testsupport::FindTshark().empty())
            GTEST_SKIP() << "no tshark on this machine";
    }

    // Must be declared before file_, whose initialiser reads it; members are initialised in
    // declaration order.
    const std::vector<capture::TcpConversation> conversations_ = SampleConversations();
    testsupport::TemporaryFile file_ {"sample.pcapng", capture::WritePcapng(conversations_)};
};

TEST_F(PcapngInTshark, FindsRightChecksumsAndNothingToFlag)
{
    // Checksum validation is switched on explicitly so that the status fields carry a verdict. The
    // order of the -e options fixes the column numbers used below.
    const testsupport::TsharkRun run = testsupport::RunTshark(
        {"-r", file_.Path(), "-o", "ip.check_checksum:TRUE", "-o", "tcp.check_checksum:TRUE", "-T",
            "fields", "-e", "tcp.stream", "-e", "tcp.len", "-e", "ip.checksum.status", "-e",
            "tcp.checksum.status", "-e", "tcp.analysis.flags", "-e", "_ws.expert.severity"});
    ASSERT_TRUE(run.started);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto rows = testsupport::FieldRows(run.out);
    ASSERT_FALSE(rows.empty());
    std::map<std::string, std::size_t> bytesPerStream;
    for (const auto &row : rows) {
        ASSERT_EQ(row.size(), 6u);
        EXPECT_EQ(row[2], "1") << "IPv4 checksum good";
        EXPECT_EQ(row[3], "1") << "TCP checksum good";
        EXPECT_EQ(row[4], "") << "TCP analysis flags";
        // Chats and notes (a SYN, a FIN) are normal; warnings and errors are not.
        std::size_t from = 0;
        while (from < row[5].size()) {
            // One packet may have several severities, separated by commas. With no comma left,
            // find gives npos, which is clamped to the end so that the last value is read and the
            // loop finishes.
            const std::size_t comma = std::min(row[5].find(',', from), row[5].size());
            EXPECT_LE(std::stoul(row[5].substr(from, comma - from)), kExpertNote) << row[5];
            from = comma + 1;
        }
        bytesPerStream[row[0]] += std::stoul(row[1]);
    }
    ASSERT_EQ(bytesPerStream.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto &c = conversations_[i];
        // tshark numbers streams by first appearance, which matches the list because the second
        // conversation starts 1500 microseconds later. Stream 0 must total 200045 + 70013 = 270058
        // bytes.
        EXPECT_EQ(bytesPerStream[std::to_string(i)],
            Carried(c, Direction::ClientToServer).size()
                + Carried(c, Direction::ServerToClient).size());
    }
}

std::string Hex(const Bytes &bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s;
    for (std::uint8_t b : bytes) {
        s += kDigits[b >> 4];
        s += kDigits[b & 15];
    }
    return s;
}

TEST_F(PcapngInTshark, ReassemblesEachStreamToTheBytesWritten)
{
    for (std::size_t i = 0; i < conversations_.size(); ++i) {
        SCOPED_TRACE(i);
        const testsupport::TsharkRun run = testsupport::RunTshark(
            {"-r", file_.Path(), "-q", "-z", "follow,tcp,raw," + std::to_string(i)});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // Lines of hex after the "Node 1:" line; the server's are indented with a tab.
        std::string client, server;
        bool inData = false;
        for (const auto &row : testsupport::FieldRows(run.out)) {
            // A tab-indented line splits into an empty first cell and the hex in the second, so
            // the cell count also tells which side sent it.
            const std::string line = row.size() == 2 ? row[1] : row[0];
            if (line.starts_with("====")) {
                inData = false;
            } else if (line.starts_with("Node 1:")) {
                inData = true;
            } else if (inData) {
                (row.size() == 2 ? server : client) += line;
            }
        }
        EXPECT_EQ(client, Hex(Carried(conversations_[i], Direction::ClientToServer)));
        EXPECT_EQ(server, Hex(Carried(conversations_[i], Direction::ServerToClient)));
    }
}

} // namespace
