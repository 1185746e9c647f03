// tshark with our dissector on a capture written by capture/ from a crafted session (frames split
// across segments, two in one segment, garbage, a lying length, a wrong check, a frame larger than
// one IPv4 packet): every field it prints must equal what protocol/ decodes from the same bytes.
#include <gtest/gtest.h>

#include "capture/pcapng_writer.h"
#include "dissector_fields.h"
#include "protocol/frame.h"
#include "protocol/key_text.h"
#include "protocol/terminal_messages.h"
#include "tests/platform/runtime/utf8_thread_locale.h"
#include "tests/support/tshark_runner.h"
#include "tshark_fields.h"

namespace {

using capture::Direction;
using dissectortest::FieldValues;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kStartUs = 1797400800'000000;

Bytes Text(std::string_view s)
{
    return Bytes(s.begin(), s.end());
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes Slice(const Bytes &b, std::size_t from, std::size_t to = SIZE_MAX)
{
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
        b.begin() + static_cast<std::ptrdiff_t>(std::min(to, b.size())));
}

Bytes Frame(const protocol::TerminalMessage &m, const protocol::KeyText &key)
{
    return protocol::BuildFrame(m, key);
}

std::int64_t FixedClock()
{
    return 1797400800;
}

// A session exercising every way frames can meet segments, with frames checked with key.
capture::TcpConversation CraftedSession(const protocol::KeyText &key, std::uint16_t port)
{
    const Bytes login = Frame(protocol::MakeLogin(u"868120123456789"), key);
    const Bytes heartbeat = Frame(protocol::MakeHeartbeat(), key);
    const Bytes position = Frame(protocol::MakePosition(u"116.397128,39.916527", &FixedClock), key);
    const Bytes west = Frame(protocol::MakePosition(u"-0.127758,-51.5", &FixedClock), key);
    Bytes wrong = heartbeat;
    wrong.back() ^= 0xFF;
    const Bytes reply = protocol::BuildFrame(0x81, 7, Text("\x01\x02\x03\x04").data(), 4, key);
    const Bytes emptyReply = protocol::BuildFrame(0x8003, 0, nullptr, 0, key);
    const Bytes large(protocol::kMaxTrustedBodyLength, 0x5A);
    const Bytes largest = protocol::BuildFrame(0x22, 0, large.data(), large.size(), key);
    const Bytes hugeLength = Text("\xF9\x9F\x81\x00\x00\x00\x10\x00");

    capture::TcpConversation c;
    c.clientAddress = 0x7F000001;
    c.clientPort = 45678;
    c.serverAddress = 0x7F000001;
    c.serverPort = port;
    c.startUs = kStartUs;
    const std::pair<Direction, Bytes> segments[] = {
        {Direction::ClientToServer, Join({Text("GET /\r\n"), Slice(login, 0, 10)})},
        {Direction::ClientToServer, Join({Slice(login, 10), heartbeat})},
        {Direction::ClientToServer, Join({position, wrong})},
        {Direction::ServerToClient, Slice(reply, 0, 1)},
        {Direction::ServerToClient, Join({Slice(reply, 1), Text("OK\r\n")})},
        {Direction::ClientToServer, Join({Text("\x00\xF9\x01"), Slice(west, 0, 1)})},
        {Direction::ClientToServer, Slice(west, 1)},
        {Direction::ClientToServer, Join({hugeLength, Text("AB"), emptyReply})},
        {Direction::ClientToServer, largest},
        {Direction::ServerToClient, Join({emptyReply, reply})},
    };
    std::int64_t t = kStartUs;
    for (const auto &[direction, bytes] : segments)
        c.segments.push_back({t += 1000, direction, bytes});
    c.closed = true;
    c.closedUs = t + 1000;
    return c;
}

struct KeyCase
{
    const char *name;
    const char16_t *key; // the frames are built with this key
    std::vector<std::string> options; // tshark preferences beside the port
    std::vector<std::string> environment;
    bool verified; // whether the dissector is expected to verify checks
    std::uint16_t port;
};

void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.name;
}

class WiresharkDissector : public ::testing::TestWithParam<KeyCase>
{
protected:
    void SetUp() override
    {
        if (testsupport::FindTshark().empty())
            GTEST_SKIP() << "no tshark on this machine";
    }
};

TEST_P(WiresharkDissector, ShowsTheFieldsProtocolDecodes)
{
    const KeyCase &c = GetParam();
    testutil::Utf8ThreadLocale utf8; // the tool hashes the key's UTF-8 bytes here, as tshark does
    const protocol::KeyText key = protocol::DeriveKeyText(c.key).keyText;
    const capture::TcpConversation session = CraftedSession(key, c.port);
    const std::vector<capture::TcpConversation> sessions {session};
    const testsupport::TemporaryFile file("session.pcapng", capture::WritePcapng(sessions));

    std::vector<std::string> options = c.options;
    if (c.port != 9100) {
        options.push_back("-o");
        options.push_back("brelvane.tcp_port:" + std::to_string(c.port));
    }
    const FieldValues expected
        = dissectortest::ExpectedFields(session, c.verified ? &key : nullptr);
    const FieldValues shown
        = dissectortest::TsharkFields(BRELVANE_DISSECTOR, file.Path(), options, c.environment);
    ASSERT_FALSE(expected.at("brelvane.type").empty());
    dissectortest::ExpectSameFields(shown, expected);
    EXPECT_EQ(expected.count("brelvane.check_ok") > 0, c.verified);
}

// The capture the package ships for the README's tshark example, taken with dumpcap while
// brelvane-cli played the sample drive against brelvane-server, both with the key "secret": every
// byte must read as a frame, and every check as right.
TEST(SampleCapture, EveryFrameReadsWithItsCheckRightUnderTheSamplesKey)
{
    if (testsupport::FindTshark().empty())
        GTEST_SKIP() << "no tshark on this machine";
    const FieldValues shown = dissectortest::TsharkFields(BRELVANE_DISSECTOR,
        BRELVANE_SAMPLES_DIR "/session.pcapng", {"-o", "brelvane.key:secret"}, {});
    const auto count = [&shown](const char *field) {
        const auto found = shown.find(field);
        return found == shown.end() ? std::size_t {0} : found->second.size();
    };
    EXPECT_GE(count("brelvane.type"), 8u);
    EXPECT_EQ(count("brelvane.check_ok"), count("brelvane.type"));
    EXPECT_EQ(count("brelvane.imei"), 1u); // one login
    EXPECT_GE(count("brelvane.lon"), 3u);
    EXPECT_EQ(count("brelvane.unrecognised"), 0u);
    for (const std::string &ok : shown.at("brelvane.check_ok"))
        EXPECT_EQ(ok, "1");
}

INSTANTIATE_TEST_SUITE_P(Keys, WiresharkDissector,
    ::testing::Values(KeyCase {"KeyOnAnotherPort", u"密钥-test", {"-o", "brelvane.key:密钥-test"},
                          {}, true, 19100},
        KeyCase {"KeyFromEnvironment", u"密钥-env", {}, {"BRELVANE_KEY=密钥-env"}, true, 9100},
        KeyCase {"NoKey", u"密钥-test", {}, {}, false, 9100},
        KeyCase {"EmptyKey", u"", {"-o", "brelvane.empty_key:TRUE"}, {}, true, 9100}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
