// The Connect command over real sockets: what it accepts, what it refuses with which message, and
// which connection it leaves behind.
#include "platform/sockets/socket_calls.h"
#include "tests/net/terminal.h"
#include "tests/support/loopback_server.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

using nettest::Terminal;
using testsupport::LoopbackServer;
using testsupport::RefusingPort;

TEST(PortFromText, KeepsTheLow16BitsOfTheRuntimeReading)
{
    struct Row
    {
        std::u16string_view text;
        std::uint16_t port;
    };
    const Row rows[] = {
        {u"8080", 8080},
        {u"8080x", 8080},
        {u" +8080", 8080},
        {u"65536", 0},
        {u"70000", 4464},
        {u"-1", 65535},
        {u"", 0},
        {u"x8080", 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.text.begin(), row.text.end()));
        EXPECT_EQ(net::PortFromText(row.text), row.port);
    }
}

TEST(ResolveHostIPv4, GivesTheFirstIPv4AddressInHostOrder)
{
    struct Row
    {
        const char *host;
        std::uint32_t address;
    };
    const Row rows[] = {
        {"127.0.0.1", 0x7F000001},
        {"localhost", 0x7F000001},
        {"::1", 0}, // IPv6 only
        {"0.0.0.0", 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.host);
        EXPECT_EQ(net::ResolveHostIPv4(row.host), row.address);
    }
}

// A host of the given ANSI length that is a dotted address of 127.0.0.1 however long it is; cut
// by one byte it would name 127.0.0.1 too, and whole it names 127.0.0.8, so a host that is looked
// up when it should be refused, or cut instead, shows.
std::u16string PaddedLoopback(std::size_t length, std::u16string_view lastPart)
{
    std::u16string host = u"127.0.0.";
    host.append(length - host.size() - lastPart.size(), u'0');
    host += lastPart;
    return host;
}

struct Ports
{
    std::uint16_t listening;
    std::uint16_t refusing;
};

enum class Outcome
{
    Connected,
    EnterHostPort,
    ResolveFailed,
    ConnectFailed
};

struct ConnectRow
{
    const char *name;
    std::u16string host;
    std::u16string (*portText)(Ports);
    Outcome outcome;
};

std::u16string Listening(Ports p)
{
    return Terminal::PortText(p.listening);
}

const ConnectRow kConnectRows[] = {
    {"dotted address", u"127.0.0.1", Listening, Outcome::Connected},
    {"host name", u"localhost", Listening, Outcome::Connected},
    {"port text read up to a non-digit", u"127.0.0.1",
        [](Ports p) { return Terminal::PortText(p.listening) + u"x"; }, Outcome::Connected},
    {"port keeps its low 16 bits", u"127.0.0.1",
        [](Ports p) { return Terminal::PortText(p.listening + 65536LL); }, Outcome::Connected},
    {"host of 127 bytes", PaddedLoopback(127, u"1"), Listening, Outcome::Connected},
    {"empty host", u"", Listening, Outcome::EnterHostPort},
    {"empty port", u"127.0.0.1", [](Ports) { return std::u16string(); }, Outcome::EnterHostPort},
    {"port 65536 is port 0", u"127.0.0.1", [](Ports) { return std::u16string(u"65536"); },
        Outcome::EnterHostPort},
    {"IPv6-only host", u"::1", Listening, Outcome::ResolveFailed},
    {"host of 128 bytes", PaddedLoopback(128, u"10"), Listening, Outcome::ResolveFailed},
    // The lookup would see only "127.0.0.1" and connect to a host other than the one typed.
    {"host with a zero character", std::u16string(u"127.0.0.1") + u'\0' + u"example", Listening,
        Outcome::ResolveFailed},
    {"refused port", u"127.0.0.1", [](Ports p) { return Terminal::PortText(p.refusing); },
        Outcome::ConnectFailed},
};

std::vector<std::u16string> MessagesOf(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Connected:
        return {};
    case Outcome::EnterHostPort:
        return {std::u16string(net::kEnterHostPortText)};
    case Outcome::ResolveFailed:
        return {std::u16string(net::kResolveFailedText)};
    case Outcome::ConnectFailed:
        return {std::u16string(net::kConnectFailedText)};
    }
    return {};
}

TEST(ConnectToServer, ChecksResolvesAndConnectsOrSaysWhyNot)
{
    for (const ConnectRow &row : kConnectRows) {
        SCOPED_TRACE(row.name);
        LoopbackServer server;
        RefusingPort refusing;
        Terminal terminal;
        terminal.Connect(row.host, row.portText({server.Port(), refusing.Port()}));

        EXPECT_EQ(terminal.refusals, MessagesOf(row.outcome));
        if (row.outcome == Outcome::Connected) {
            EXPECT_GT(terminal.socket.load(), 0);
            EXPECT_FALSE(terminal.site.ConnectEnabled());
            EXPECT_NE(server.Accept(), nullptr);
        } else {
            // Refused input leaves no connection, and a failed connect closes its socket.
            EXPECT_EQ(terminal.socket.load(), platform::kNoSocket);
            EXPECT_TRUE(terminal.site.ConnectEnabled());
        }
    }
}

// The local and remote ports of a connected socket, or zeros when it is not one any more.
std::pair<std::uint16_t, std::uint16_t> PortsOf(platform::SOCKET s)
{
    sockaddr_in local {}, remote {};
    int localLength = sizeof local, remoteLength = sizeof remote;
    if (platform::getsockname(s, reinterpret_cast<sockaddr *>(&local), &localLength) != 0
        || platform::getpeername(s, reinterpret_cast<sockaddr *>(&remote), &remoteLength) != 0)
        return {0, 0};
    return {ntohs(local.sin_port), ntohs(remote.sin_port)};
}

TEST(ConnectToServer, ReplacesTheOldConnectionOnlyAfterASuccessfulLookup)
{
    LoopbackServer server;
    Terminal terminal;
    terminal.Connect(server.Port());
    const auto first = server.Accept();
    ASSERT_NE(first, nullptr);
    first->Close();
    ASSERT_TRUE(terminal.site.WaitForConnectEnabled());
    const platform::SOCKET old = terminal.socket.load();

    terminal.Connect(u"::1", Terminal::PortText(server.Port()));
    EXPECT_EQ(terminal.socket.load(), old);
    EXPECT_EQ(PortsOf(old), std::make_pair(first->ClientPort(), server.Port()));

    terminal.Connect(server.Port());
    EXPECT_TRUE(first->WaitForClientClose());
    const auto second = server.Accept();
    ASSERT_NE(second, nullptr);
    const std::vector<std::uint8_t> frame = nettest::Sequence(20);
    terminal.Send(frame);
    ASSERT_TRUE(second->WaitForBytes(frame.size()));
    EXPECT_EQ(second->Received(), frame);
}

#ifndef _WIN32
// With stdin closed the kernel's next descriptor is 0, which the window reads as "no connection".
// (Winsock handles are never 0.)
TEST(ConnectToServer, NeverTakesDescriptor0AsTheConnection)
{
    LoopbackServer server;
    const int savedStdin = ::dup(0);
    ASSERT_GE(savedStdin, 0);
    ::close(0);
    Terminal terminal;
    terminal.Connect(server.Port());
    ::dup2(savedStdin, 0);
    ::close(savedStdin);

    EXPECT_GT(terminal.socket.load(), 0);
    const auto peer = server.Accept();
    ASSERT_NE(peer, nullptr);
    const std::vector<std::uint8_t> frame = nettest::Sequence(28);
    terminal.Send(frame);
    ASSERT_TRUE(peer->WaitForBytes(frame.size()));
    EXPECT_EQ(peer->Received(), frame);
}

#endif

} // namespace
