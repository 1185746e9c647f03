// What brelvane-cli prints: human lines with type, length, verdict and round trip; JSON Lines
// whose every line parses and carries the listed keys; a route played in order; decode.
#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "tests/apps/cli/cli_fixture.h"

namespace clitest {
namespace {

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.ends_with('\r')) // stdout is a text stream: Windows ends its lines with CR LF
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// Whether text has this shape: '9' stands for any digit, every other character for itself.
// (Hand-written: GCC 12 reports std::regex as maybe uninitialised in the sanitizer builds.)
bool HasShape(std::string_view text, std::string_view shape)
{
    if (text.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (shape[i] == '9' ? !std::isdigit(static_cast<unsigned char>(text[i]))
                            : text[i] != shape[i])
            return false;
    return true;
}

// The human line that contains part, or "" when there is none.
std::string LineWith(const std::string &out, const std::string &part)
{
    for (const auto &line : Lines(out))
        if (Contains(line, part))
            return line;
    return {};
}

TEST(CliOutput, HumanLinesShowTypeLengthVerdictAndRoundTrip)
{
    testsupport::LoopbackServer server;
    CliProcess cli(RunArgs(server.Port(), {"--heartbeat", "0.02", "--count", "2"}));
    auto peer = server.Accept();
    ASSERT_TRUE(peer);
    AnswerUntilClosed(*peer);
    ASSERT_EQ(cli.Wait(), 0);
    const std::string out = cli.Out();
    const auto login = LineWith(out, "  →  登录  44 B  F9 9F 01 00 …");
    EXPECT_TRUE(HasShape(login.substr(0, 12), "99:99:99.999")) << out;
    EXPECT_EQ(login.substr(12), "  →  登录  44 B  F9 9F 01 00 …  #1") << out;
    // The reply names the frame it answers: its type, number and the time it went out.
    const auto answer = LineWith(out, "  ←  0x81  24 B  校验正确  ");
    EXPECT_TRUE(HasShape(answer.substr(0, 12), "99:99:99.999")) << out;
    const auto ms = answer.find(" ms  answers 登录 #1 sent ");
    ASSERT_NE(ms, std::string::npos) << out;
    EXPECT_TRUE(HasShape(answer.substr(answer.size() - 12), "99:99:99.999")) << out;
    EXPECT_FALSE(LineWith(out, "  →  心跳  28 B  F9 9F 03 00 …  #2").empty()) << out;
    EXPECT_FALSE(LineWith(out, "  ←  0x83  24 B  校验正确  ").find("answers 心跳 #2 sent ")
        == std::string::npos)
        << out;
}

TEST(CliOutput, EveryJsonLineParsesWithTheListedKeys)
{
    testsupport::LoopbackServer server;
    const TemporaryText route("route.csv", "116.1,39.1\n116.2,39.2\n116.3,39.3\n");
    CliProcess cli(RunArgs(server.Port(),
        {"--json", "--position-every", "0.01", "--route", route.Path(), "--count", "4",
            "--reply-timeout", "0.1", "--send", "F99F4200000000000000000000000000AABBCCDD"}));
    auto peer = server.Accept();
    ASSERT_TRUE(peer);
    // Login answered, the hand-built frame answered with a wrong check, some noise, then silence.
    ASSERT_TRUE(WaitForFrames(*peer, 4));
    const auto frames = FramesOf(peer->Received());
    ASSERT_TRUE(peer->Send(ReplyTo(frames[0])));
    ASSERT_TRUE(peer->Send(ReplyTo(frames[1], protocol::DeriveKeyText(u"other").keyText)));
    ASSERT_TRUE(peer->Send(std::vector<std::uint8_t> {'n', 'o', 'i', 's', 'e'}));
    ASSERT_TRUE(peer->WaitForClientClose());
    EXPECT_EQ(cli.Wait(), 0) << cli.Err();

    // The route's points, in order, after the login and the hand-built frame.
    ASSERT_EQ(frames.size(), 4u);
    ASSERT_TRUE(frames[2].position && frames[3].position);
    EXPECT_EQ(frames[2].position->longitudeE6, 116100000);
    EXPECT_EQ(frames[3].position->longitudeE6, 116200000);

    const std::set<std::string> known {"connected", "sent", "received", "late", "unrecognised",
        "reply_timeout", "disconnected", "error", "summary"};
    std::set<std::string> seen;
    const auto lines = Lines(cli.Out());
    ASSERT_FALSE(lines.empty());
    for (const auto &line : lines) {
        SCOPED_TRACE(line);
        const auto json = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(json.is_discarded());
        ASSERT_TRUE(json.contains("time") && json.contains("event"));
        EXPECT_TRUE(HasShape(json["time"].get<std::string>(), "9999-99-99T99:99:99.999Z"));
        const auto event = json["event"].get<std::string>();
        EXPECT_TRUE(known.count(event));
        seen.insert(event);
        if (event == "sent" || event == "received") {
            EXPECT_TRUE(json["type"].is_string());
            EXPECT_TRUE(json["param"].is_number_unsigned());
            const auto text = json["hex"].get<std::string>();
            EXPECT_TRUE(!text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F');
            }));
            EXPECT_EQ(json["length"].get<std::size_t>() * 2, text.size());
        }
        if (event == "received") {
            EXPECT_TRUE(json["check_ok"].is_boolean());
            EXPECT_TRUE(json["rtt_ms"].is_number() || json["rtt_ms"].is_null());
            EXPECT_EQ(json["rtt_ms"].is_null(), json["answers"].is_null());
            if (json["answers"].is_object()) {
                EXPECT_TRUE(json["answers"]["seq"].is_number_unsigned());
                EXPECT_TRUE(json["answers"]["type"].is_string());
                EXPECT_TRUE(HasShape(
                    json["answers"]["sent"].get<std::string>(), "9999-99-99T99:99:99.999Z"));
            }
        }
        if (event == "sent") {
            EXPECT_TRUE(json["seq"].is_number_unsigned());
        }
    }
    for (const char *event : {"connected", "sent", "received", "unrecognised", "reply_timeout",
             "disconnected", "summary"})
        EXPECT_TRUE(seen.count(event)) << event;
    const auto summary = nlohmann::json::parse(lines.back());
    EXPECT_EQ(summary["event"], "summary");
    EXPECT_EQ(summary["sent"], 4);
    EXPECT_EQ(summary["received"], 2);
    EXPECT_EQ(summary["wrong_checks"], 1);
    EXPECT_EQ(summary["reply_timeouts"], 2);
    // The hand-built frame's check was corrected, and the operator told so.
    EXPECT_TRUE(Contains(cli.Err(), "错误校验出错，已自动将错误校验值AABBCCDD更改位"));
}

// A server that answers each frame 1.2 reply timeouts after it came: each frame is reported once
// as a reply timeout, and its reply as late, naming it, with a round trip of at least the delay;
// the summary counts late replies apart and gives their round trips, not the timely ones'.
TEST(CliOutput, LateRepliesAreReportedAsLateWithTheirTrueRoundTrip)
{
    testsupport::LoopbackServer server;
    CliProcess cli(
        RunArgs(server.Port(), {"--json", "--heartbeat", "0.1", "--reply-timeout", "0.25"}));
    auto peer = server.Accept();
    ASSERT_TRUE(peer);
    constexpr int kReplies = 3;
    const auto delay = std::chrono::milliseconds(300);
    for (int i = 0; i < kReplies; ++i) {
        ASSERT_TRUE(WaitForFrames(*peer, static_cast<std::size_t>(i) + 1));
        std::this_thread::sleep_for(delay);
        ASSERT_TRUE(peer->Send(ReplyTo(FramesOf(peer->Received())[static_cast<std::size_t>(i)])));
    }
    ASSERT_TRUE(cli.WaitForOutput("\"answers\":{\"seq\":3,")) << cli.Out();
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.Wait(), 0) << cli.Err();

    std::vector<nlohmann::json> late;
    std::set<std::uint64_t> timedOut;
    nlohmann::json summary;
    for (const auto &line : Lines(cli.Out())) {
        const auto json = nlohmann::json::parse(line);
        if (json["event"] == "received") // every reply here came after its timeout
            ADD_FAILURE() << line;
        if (json["event"] == "late")
            late.push_back(json);
        if (json["event"] == "reply_timeout") {
            EXPECT_TRUE(timedOut.insert(json["seq"].get<std::uint64_t>()).second) << line;
        }
        if (json["event"] == "summary")
            summary = json;
    }
    ASSERT_EQ(late.size(), std::size_t {kReplies}) << cli.Out();
    const char *types[] = {"登录", "心跳", "心跳"};
    for (std::size_t i = 0; i < late.size(); ++i) {
        SCOPED_TRACE(late[i].dump());
        EXPECT_EQ(late[i]["answers"]["seq"], i + 1);
        EXPECT_EQ(late[i]["answers"]["type"], types[i]);
        EXPECT_GE(late[i]["rtt_ms"].get<double>(), 300.0);
        EXPECT_TRUE(timedOut.count(i + 1));
    }
    EXPECT_EQ(summary["late_replies"], kReplies);
    EXPECT_EQ(summary["received"], kReplies);
    EXPECT_TRUE(summary["rtt_ms"].is_null());
    EXPECT_GE(summary["late_rtt_ms"]["min"].get<double>(), 300.0);
    EXPECT_GE(summary["reply_timeouts"].get<int>(), kReplies);
}

// --count is the most frames to send: a route without --loop that ends first ends the run.
TEST(CliOutput, CountWithARouteEndsWhenTheRouteIsPlayed)
{
    testsupport::LoopbackServer server;
    const TemporaryText route("route.csv", "116.1,39.1\n116.2,39.2\n");
    CliProcess cli(RunArgs(server.Port(),
        {"--json", "--position-every", "0.01", "--route", route.Path(), "--count", "10"}));
    auto peer = server.Accept();
    ASSERT_TRUE(peer);
    AnswerUntilClosed(*peer);
    ASSERT_EQ(cli.Wait(), 0) << cli.Out();
    const auto summary = nlohmann::json::parse(Lines(cli.Out()).back());
    EXPECT_EQ(summary["sent"], 3); // the login and the route's two points
}

TEST(CliOutput, ReconnectsAndLogsInAgain)
{
    testsupport::LoopbackServer server;
    CliProcess cli(RunArgs(server.Port(),
        {"--heartbeat", "0.02", "--reconnect", "--reconnect-delay", "0.02", "--reconnect-max",
            "0.05"}));
    for (int i = 0; i < 2; ++i) {
        auto peer = server.Accept();
        ASSERT_TRUE(peer);
        ASSERT_TRUE(WaitForFrames(*peer, 2));
        EXPECT_EQ(FramesOf(peer->Received())[0].header.msgType, protocol::MSG_LOGIN);
        peer->Reset();
    }
    auto last = server.Accept();
    ASSERT_TRUE(last);
    ASSERT_TRUE(WaitForFrames(*last, 1));
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.Wait(), 0);
    EXPECT_TRUE(Contains(cli.Out(), "reconnecting in")) << cli.Out();
    EXPECT_TRUE(Contains(cli.Out(), "3 connection(s)")) << cli.Out();
}

TEST(CliOutput, DecodeReadsOperandsOrStdin)
{
    const std::string reply = "F99F8100040000000000000004030201200A5184A3C74049";
    const std::string heartbeat = "F99F030008000000000000000000000040040000000000001ADB7D6A";
    const auto fromOperands = RunCli({"decode", reply, heartbeat, "0102"});
    const auto fromStdin = RunCli({"decode"}, {},
        "f9 9f 81 00 04 00 00 00 00 00 00 00 04 03 02 01\n"
        "20 0A 51 84 A3 C7 40 49 "
            + heartbeat + " 01 02\n");
    ASSERT_EQ(fromOperands.exitCode, 0) << fromOperands.err;
    EXPECT_EQ(fromOperands.out, fromStdin.out);
    const auto lines = Lines(fromOperands.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("0x81  24 B  未校验  F9 9F 81 00", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("心跳  28 B  未校验  状态 0x0440  F9 9F 03 00", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "?  unrecognised  2 B  01 02");

    const auto checked = RunCli({"decode", "--json", heartbeat}, {"BRELVANE_KEY=secret"});
    ASSERT_EQ(checked.exitCode, 0);
    const auto json = nlohmann::json::parse(checked.out);
    EXPECT_EQ(json["event"], "frame");
    EXPECT_EQ(json["type"], "心跳");
    EXPECT_EQ(json["check_ok"], true);
    EXPECT_EQ(json["hex"], heartbeat);
    EXPECT_FALSE(json.contains("expected_check"));

    // A wrong check is shown with the value the key gives, as the inspector shows it: MD5 over
    // the frame before its check and the key text of "other" (worked out with Python's hashlib).
    const std::string expected = "FF1CAFDA";
    const auto wrongKey = RunCli({"decode", "--key", "other", heartbeat});
    EXPECT_TRUE(Contains(wrongKey.out, "校验错误，应为 " + expected)) << wrongKey.out;
    const auto wrongKeyJson = RunCli({"decode", "--key", "other", "--json", heartbeat});
    EXPECT_EQ(nlohmann::json::parse(wrongKeyJson.out)["expected_check"], expected);

    for (const char *bad : {"F99G", "F99"}) {
        const auto run = RunCli({"decode", bad});
        EXPECT_EQ(run.exitCode, 2) << bad;
        EXPECT_TRUE(Contains(run.err, "decode: ")) << run.err;
    }
}

} // namespace
} // namespace clitest
