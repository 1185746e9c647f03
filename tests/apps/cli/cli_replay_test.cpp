// brelvane-cli replay as a process: a capture taken with another key and another IMEI is played
// against a server that knows only ours, every frame arrives re-signed, in the captured order,
// bytes that were no frame go as they were, and each reply is matched and verified.
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "capture/pcapng_writer.h"
#include "protocol/frame.h"
#include "protocol/terminal_messages.h"
#include "tests/apps/cli/cli_fixture.h"

namespace clitest {
namespace {

// Builds a small packet capture in memory, writes it to a temporary file and runs the CLI's replay
// command on it as a child process. The first test plays the server itself: it accepts the
// connection, answers until the client closes, then compares the bytes received and the CLI's JSON
// lines with what the capture held. The second runs a table of failing command lines and checks
// the exit status and message of each. Both draw on the same captured session.
bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// Parses each line on its own, so one line that is not JSON, even a blank one, throws and fails
// the test instead of being skipped.
std::vector<nlohmann::json> JsonLines(const std::string &out)
{
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// A terminal's session as a capture holds it, signed with a key that is not the test's.
std::vector<std::uint8_t> CapturedSession()
{
    const auto otherKey = protocol::DeriveKeyText(u"the field's key").keyText;
    capture::TcpConversation c;
    c.clientAddress = 0x0A000002;
    c.clientPort = 51000;
    c.serverAddress = 0x0A000001;
    c.serverPort = 9100;
    c.startUs = 1'700'000'000'000'000;
    const auto login = protocol::BuildFrame(protocol::MakeLogin(u"860000000000099"), otherKey);
    const auto heartbeat = protocol::BuildFrame(protocol::MakeHeartbeat(), otherKey);
    // Heartbeat first, then login, as one run of bytes that is cut below at byte 10. The heartbeat
    // is 28 bytes, so the cut falls inside it: the last segment carries its remaining 18 bytes and
    // the whole 44-byte login.
    auto both = heartbeat;
    both.insert(both.end(), login.begin(), login.end());
    // One segment per case the replay must handle: a whole frame, server bytes that must not be
    // sent, client bytes that are no frame, a partial frame, and a segment that ends one frame and
    // holds another.
    c.segments = {
        {c.startUs + 1000, capture::Direction::ClientToServer, login},
        {c.startUs + 2000, capture::Direction::ServerToClient, {0x01, 0x02}},
        {c.startUs + 30000, capture::Direction::ClientToServer, {'A', 'T', '\r', '\n'}},
        {c.startUs + 40000, capture::Direction::ClientToServer, {both.begin(), both.begin() + 10}},
        {c.startUs + 50000, capture::Direction::ClientToServer, {both.begin() + 10, both.end()}},
    };
    return capture::WritePcapng(std::span(&c, 1));
}

TEST(CliReplay, PlaysTheTerminalsSideResignedWithTheIMEISwappedAndVerifiesTheReplies)
{
    const auto file = CapturedSession();
    const TemporaryText capture("session.pcapng", std::string(file.begin(), file.end()));
    testsupport::LoopbackServer server;
    CliProcess cli(
        {"replay", capture.Path(), "--host", "127.0.0.1", "--port", std::to_string(server.Port()),
            "--imei", "860000000000001", "--speed", "10", "--expect-replies", "--json"},
        {"BRELVANE_KEY=secret"});
    auto peer = server.Accept();
    ASSERT_TRUE(peer);
    // Must run before Wait: the replies that --expect-replies asks for come from this loop, while
    // the CLI is still running.
    AnswerUntilClosed(*peer);
    ASSERT_EQ(cli.Wait(), 0) << cli.Err();

    std::size_t unrecognised = 0;
    const auto frames = FramesOf(peer->Received(), &unrecognised);
    ASSERT_EQ(frames.size(), 3U);
    EXPECT_EQ(unrecognised, 1U) << "AT\\r\\n went as captured";
    // Login, the four AT bytes, heartbeat, login: 120 bytes. The server's two captured bytes would
    // make it 122.
    EXPECT_EQ(peer->Received().size(), 44U + 4 + 28 + 44);
    for (const auto &frame : frames) {
        // Rebuilds the frame from its received type, parameter and body with the test's key; the
        // check is the last four bytes, so only those are compared.
        const auto again = protocol::BuildFrame(frame.header.msgType, frame.header.param,
            frame.body.data(), frame.body.size(), TestKey());
        EXPECT_TRUE(std::equal(again.end() - 4, again.end(), frame.check.begin()))
            << "re-signed with the replay's key";
    }
    ASSERT_TRUE(frames[0].login);
    EXPECT_EQ(frames[0].login->imei, 860000000000001);
    EXPECT_EQ(frames[1].header.msgType, protocol::MSG_HEARTBEAT);
    ASSERT_TRUE(frames[2].login);
    EXPECT_EQ(frames[2].login->imei, 860000000000001);

    const auto lines = JsonLines(cli.Out());
    std::size_t received = 0;
    for (const auto &line : lines) {
        if (line["event"] == "received") {
            ++received;
            EXPECT_TRUE(line["check_ok"].get<bool>());
            EXPECT_FALSE(line["rtt_ms"].is_null());
        }
    }
    EXPECT_EQ(received, 3U);
    EXPECT_EQ(lines.back()["event"], "summary");
    // Three frames and the AT bytes, which count as sent although only the frames get a reply.
    EXPECT_EQ(lines.back()["sent"], 4);
    EXPECT_EQ(lines.back()["wrong_checks"], 0);
    EXPECT_EQ(lines.back()["exit_code"], 0);
}

TEST(CliReplay, ExitStatusSaysWhatWentWrong)
{
    const auto file = CapturedSession();
    const TemporaryText capture("session.pcapng", std::string(file.begin(), file.end()));
    const TemporaryText text("notes.txt", "F9 9F 01 00\n");
    testsupport::RefusingPort refusing;
    testsupport::LoopbackServer silent;
    struct Case
    {
        const char *name;
        std::vector<std::string> args;
        int exit;
        const char *said;
    };
    const std::string refused = std::to_string(refusing.Port());
    const std::string quiet = std::to_string(silent.Port());
    // The first two cases use the refusing port on purpose: had the CLI tried to connect before
    // reading the file, they would end with 3, not 2. The last sends four pieces but times out
    // three times, as the AT bytes await no reply.
    const Case cases[] = {
        {"no capture", {"replay", text.Path(), "--host", "127.0.0.1", "--port", refused}, 2,
            "not a pcapng or pcap capture"},
        {"no file", {"replay", text.Path() + ".gone", "--host", "127.0.0.1", "--port", refused}, 2,
            "replay: cannot read"},
        {"unreachable", {"replay", capture.Path(), "--host", "127.0.0.1", "--port", refused}, 3,
            "cannot connect"},
        {"no replies",
            {"replay", capture.Path(), "--host", "127.0.0.1", "--port", quiet, "--speed", "100",
                "--reply-timeout", "0.2", "--expect-replies"},
            1, "3 reply timeout(s)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = RunCli(c.args, {"BRELVANE_KEY=secret"});
        EXPECT_EQ(run.exitCode, c.exit) << run.out << run.err;
        EXPECT_TRUE(Contains(run.out + run.err, c.said)) << run.out << run.err;
    }
}

} // namespace
} // namespace clitest
