// Exit statuses a script branches on, the window's refusals, where the key comes from and that it
// never shows, and Ctrl+C.
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

#ifndef _WIN32
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "protocol/hex_text.h"
#include "tests/apps/cli/cli_fixture.h"

namespace clitest {
namespace {

// The count takes in the login, so three frames are the login and two heartbeats, and the summary
// has to show as many replies as frames sent.
TEST(CliExit, ZeroWhenEveryFrameIsAnswered)
{
    testsupport::LoopbackServer server;
    CliProcess cli(
        RunArgs(server.Port(), {"--heartbeat", "0.02", "--count", "3", "--expect-replies"}));
    auto peer = server.Accept();
    ASSERT_TRUE(peer);
    // Answers until the client hangs up by itself, so the wait below finds a process that is
    // already ending.
    AnswerUntilClosed(*peer);
    EXPECT_EQ(cli.Wait(), 0) << cli.Err();
    EXPECT_NE(cli.Out().find("summary: 3 sent, 3 received"), std::string::npos) << cli.Out();
}

// Each server misbehaviour is a failure only when replies were asked for: the silent and wrong-key
// servers run with and without the option, and their exit status goes from 1 to 0.
TEST(CliExit, OneWithExpectRepliesWhenARepliesIsMissingLateOrWrong)
{
    enum class Server
    {
        // Has no branch in the loop: the connection stays open and unanswered, so the frames run
        // into the reply timeout.
        Silent,
        // Replies do arrive, but their check is made with another key than the client's, so
        // receiving something is not enough to pass.
        WrongKey,
        // The connection ends before the reply timeout can, so the unanswered login has to count
        // without a timeout having been reported.
        DropsAfterLogin
    };
    struct Case
    {
        const char *name;
        Server server;
        bool expectReplies;
        int exitCode;
    };
    const Case cases[] = {
        {"silent", Server::Silent, true, 1},
        {"silent, not asked", Server::Silent, false, 0},
        {"wrong check", Server::WrongKey, true, 1},
        {"wrong check, not asked", Server::WrongKey, false, 0},
        {"dropped with frames unanswered", Server::DropsAfterLogin, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LoopbackServer server;
        // Heartbeats fall due about 20 and 40 ms after the connection, so all three frames are out
        // before the login's reply timeout at about 100 ms. The short timeout also keeps the
        // silent cases quick.
        std::vector<std::string> extra {
            "--heartbeat", "0.02", "--count", "3", "--reply-timeout", "0.1"};
        if (c.expectReplies)
            extra.push_back("--expect-replies");
        CliProcess cli(RunArgs(server.Port(), extra));
        auto peer = server.Accept();
        ASSERT_TRUE(peer);
        if (c.server == Server::WrongKey) {
            AnswerUntilClosed(*peer, protocol::DeriveKeyText(u"other").keyText);
        } else if (c.server == Server::DropsAfterLogin) {
            // Waits for the login to arrive before closing; closing earlier could end the
            // connection with no frame owed a reply.
            ASSERT_TRUE(WaitForFrames(*peer, 1));
            peer->Close();
        }
        // The peer is still in scope here, so the silent server's connection stays open until the
        // client has ended by itself.
        EXPECT_EQ(cli.Wait(), c.exitCode) << cli.Out() << cli.Err();
    }
}

// The first run makes a single attempt; the second retries every 0.02 s until its 0.2 s are over.
// Retrying must not turn a server that was never reached into a success.
TEST(CliExit, ThreeWhenTheServerCannotBeReached)
{
    testsupport::RefusingPort port;
    for (const auto &extra : std::vector<std::vector<std::string>> {
             {}, {"--reconnect", "--reconnect-delay", "0.02", "--duration", "0.2"}}) {
        const auto run = RunCli(RunArgs(port.Port(), extra));
        EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
        EXPECT_NE(run.out.find("refused"), std::string::npos) << run.out;
    }
}

// Each refusal has to leave standard output empty, name its reason on standard error and show no
// part of the key, even where the key itself is what was refused.
TEST(CliExit, TwoForBadOptionsWithTheWindowsTexts)
{
    const std::string key = "Sesame-42";
    const TemporaryText keyFile("brelvane-key", key + "\n");
    const TemporaryText emptyKeyFile("brelvane-key", "");
    // One byte past the 99 that the refusal text allows.
    const std::string longKey(100, 'k');
    struct Case
    {
        std::vector<std::string> args;
        // A part of the expected error text, not the whole of it; some cases give just the
        // option's name.
        std::string message;
    };
    const std::vector<std::string> base {"--host", "127.0.0.1", "--port", "9", "--imei", "1"};
    // Works on a copy of the base, so no case sees another's options. An option given again lands
    // after the base's own: the port case passes 9 and then 70000, which is above 65535.
    auto with = [&](std::vector<std::string> extra) {
        auto args = base;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    // Each case breaks one rule and keeps the others, so the text shows which check refused it.
    // "9FF9" and 36 zeros make 40 hex digits, 20 bytes: long enough, so the marker is what is
    // wrong. "F99F00" is three bytes and fails on length.
    const Case cases[] = {
        {{"--port", "9", "--imei", "1", "--key", key}, "--host is required"},
        {{"--host", "h", "--imei", "1", "--key", key}, "--port is required"},
        {{"--host", "h", "--port", "9", "--key", key}, "--imei is required"},
        {with({"--key", key, "--port", "70000"}), "--port"},
        {{"--host", "h", "--port", "9", "--imei", "abc", "--key", key}, "--imei: 请输入IMEI号"},
        {{"--host", "h", "--port", "9", "--imei", "0", "--key", key}, "--imei: 请输入IMEI号"},
        {with({"--key", longKey}), "--key: 预共享密钥过长，最多99字节"},
        {with({"--key", key, "--send", "9FF9" + std::string(36, '0')}), "--send: 协议标志位不正确"},
        {with({"--key", key, "--send", "F99F00"}),
            "--send: 包长度出错，包头+错误校验至少需要20字节"},
        {with({"--key", key, "--position-every", "1", "--lonlat", "116.4;39.9"}),
            "--lonlat: 请输入经纬度，以逗号分隔"},
        {with({"--key", key, "--lonlat", "116.4,39.9"}), "need --position-every"},
        {with({"--key", key, "--position-every", "1"}), "needs --lonlat or --route"},
        {with({"--key", key, "--position-every", "1", "--route", "/no/such/route.csv"}),
            "--route: "},
        {with({"--key", key, "--heartbeat", "0"}), "--heartbeat"},
        {with({"--key", key, "--heartbeat", "x"}), "--heartbeat"},
        {with({"--key", key, "--duration", "1", "--count", "2"}), "excludes"},
        {with({"--key", key, "--key-file", keyFile.Path()}), "excludes"},
        {with({"--key", key, "--expect-replies", "--reply-timeout", "0"}), "--reply-timeout"},
        {with({"--key-file", "/no/such/key"}), "--key-file: /no/such/key: cannot be opened"},
        {with({"--key-file", ::testing::TempDir()}), "is a folder, not a file"},
        {with({"--key-file", emptyKeyFile.Path()}), "no key on its first line"},
        {with({}), "a key is needed"},
        // An unquoted key with a space: the rest must not be echoed.
        {with({"--key", "Sesame", "-42"}), "belongs to no option"},
        {with({"--key", "Sesame", "42"}), "belongs to no option"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        const auto run = RunCli(c.args);
        EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // The temporary files' names are numbers that may hold "42" themselves.
        std::string err = run.err;
        // Searches from the start again after each removal, since a message may name the same path
        // more than once.
        for (const std::string &path : {keyFile.Path(), emptyKeyFile.Path()})
            for (auto at = err.find(path); at != std::string::npos; at = err.find(path))
                err.erase(at, path.size());
        EXPECT_EQ(err.find(key), std::string::npos) << run.err;
        // Catches the tail of the key in the cases that split it in two, where a search for the
        // whole key would find nothing.
        EXPECT_EQ(err.find("42"), std::string::npos) << run.err;
        EXPECT_EQ(err.find(longKey), std::string::npos) << run.err;
    }
}

// All six cases must end up with the same key. Where two sources are given, the environment holds
// a wrong one, so a frame whose check fails means the wrong source won.
TEST(CliExit, KeyFromOptionFileOrEnvironmentInThatOrder)
{
    const TemporaryText keyFile("brelvane-key", "secret\nnot part of it\n");
    // The carriage return must go as well as the line feed: left in, it would become part of the
    // key and change the frame's check.
    const TemporaryText crlfFile("brelvane-key", "secret\r\n");
    struct Case
    {
        const char *name;
        std::vector<std::string> keyArgs;
        std::vector<std::string> environment;
    };
    const Case cases[] = {
        {"--key", {"--key", "secret"}, {}},
        {"--key-file", {"--key-file", keyFile.Path()}, {}},
        {"--key-file with CR LF", {"--key-file", crlfFile.Path()}, {}},
        {"BRELVANE_KEY", {}, {"BRELVANE_KEY=secret"}},
        {"--key over BRELVANE_KEY", {"--key", "secret"}, {"BRELVANE_KEY=wrong"}},
        {"--key-file over BRELVANE_KEY", {"--key-file", keyFile.Path()}, {"BRELVANE_KEY=wrong"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LoopbackServer server;
        // No key is among these arguments, so it comes from the case alone. One frame and no reply
        // timeout let the run end after its login, which this server never answers.
        std::vector<std::string> args {"--host", "127.0.0.1", "--port",
            std::to_string(server.Port()), "--imei", "860000000000001", "--count", "1",
            "--reply-timeout", "0", "--json"};
        args.insert(args.end(), c.keyArgs.begin(), c.keyArgs.end());
        CliProcess cli(args, c.environment);
        auto peer = server.Accept();
        ASSERT_TRUE(peer);
        // The bytes are complete only once the client has closed; read earlier, the login could
        // still be missing.
        ASSERT_TRUE(peer->WaitForClientClose());
        const auto frames = FramesOf(peer->Received());
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_TRUE(frames[0].checkOk);
        EXPECT_EQ(cli.Wait(), 0);
        EXPECT_EQ(cli.Out().find("secret"), std::string::npos);
        EXPECT_EQ(cli.Err().find("secret"), std::string::npos);
    }
}

// Nothing answers here although replies are expected, and the exit status is still 0: an
// interrupted run does not fail for replies it was still waiting for.
TEST(CliExit, InterruptEndsBetweenFramesWithASummary)
{
#ifdef _WIN32
    const int signals[] = {SIGINT}; // Windows has Ctrl+C, and no SIGTERM to send
#else
    const int signals[] = {SIGINT, SIGTERM};
#endif
    for (const int signal : signals) {
        SCOPED_TRACE(signal);
        testsupport::LoopbackServer server;
        CliProcess cli(RunArgs(server.Port(), {"--heartbeat", "0.005", "--expect-replies"}));
        auto peer = server.Accept();
        ASSERT_TRUE(peer);
        // The login and four heartbeats, about 20 ms of traffic, so the signal comes while frames
        // are being sent at a steady pace.
        ASSERT_TRUE(WaitForFrames(*peer, 5));
        cli.Signal(signal);
        ASSERT_TRUE(peer->WaitForClientClose());
        EXPECT_EQ(cli.Wait(), 0) << cli.Err();
        std::size_t unrecognised = 0;
        const auto frames = FramesOf(peer->Received(), &unrecognised);
        EXPECT_EQ(unrecognised, 0u) << "a frame was cut short";
        const std::string out = cli.Out();
        // What the client says it sent must equal what arrived: if seven frames came in, the
        // summary has to read "7 sent".
        EXPECT_NE(
            out.find("summary: " + std::to_string(frames.size()) + " sent"), std::string::npos)
            << out;
        EXPECT_NE(out.find("interrupted"), std::string::npos) << out;
    }
}

#ifndef _WIN32
// A server that accepts and never reads, with room for little: a small receive buffer, and a small
// segment size offered, which keeps the client's send buffer small too (Linux sizes it by
// segments). The client's large frames then never finish going out.
class NeverReadingServer
{
public:
    NeverReadingServer() : m_listener(testsupport::ListenOnLoopback(1, m_port))
    {
        const int segment = 536;
        const int buffer = 1024;
        const int fd = static_cast<int>(m_listener);
        // Both options go on the listener before any client connects: the segment size is offered
        // during the handshake, and the accepted socket takes over the listener's buffer size. On
        // the accepted socket they would come too late.
        EXPECT_EQ(::setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment), 0);
        EXPECT_EQ(::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer), 0);
    }
    ~NeverReadingServer()
    {
        if (m_peer >= 0)
            ::close(m_peer);
        ::close(static_cast<int>(m_listener));
    }
    // A copy would close the same descriptors a second time.
    NeverReadingServer(const NeverReadingServer &) = delete;
    NeverReadingServer &operator=(const NeverReadingServer &) = delete;

    std::uint16_t Port() const { return m_port; }
    // Whether a client connected within ten seconds.
    bool Accept()
    {
        // Polling first bounds the wait; a plain accept would block the test for ever if the
        // client never connected.
        pollfd entry {static_cast<int>(m_listener), POLLIN, 0};
        if (::poll(&entry, 1, 10'000) != 1)
            return false;
        m_peer = ::accept(static_cast<int>(m_listener), nullptr, nullptr);
        return m_peer >= 0;
    }

private:
    // Must stay declared before the listener: members are initialised in this order, and opening
    // the listener fills in the port. The other way round, the zero here would overwrite it.
    std::uint16_t m_port = 0;
    std::intptr_t m_listener;
    // -1 until a client is accepted. Kept open and unread until the destructor, since closing it
    // would end the client's stuck write.
    int m_peer = -1;
};

// The first Ctrl+C stops after the frame being written, which a server that never reads never
// takes (the run would end after a grace of two seconds); a second one ends the run at once, with
// exit 130 and the summary.
TEST(CliExit, ASecondInterruptWhileStoppingEndsAtOnceWith130)
{
    NeverReadingServer server;
    // Hand-built frames of 424 bytes (500 at most are taken), more of them than the two sockets
    // hold: the write of their batch is stuck.
    const std::vector<std::uint8_t> body(400, 0x5A);
    const std::u16string frame
        = protocol::HexDump(protocol::BuildFrame(0x42, 0, body.data(), body.size(), TestKey()));
    // With the write stuck, a heartbeat each millisecond fills the default queue of 1024 frames in
    // about a second, well before the default write timeout of ten seconds would end the
    // connection.
    std::vector<std::string> extra {"--json", "--heartbeat", "0.001"};
    for (int i = 0; i < 600; ++i) {
        extra.push_back("--send");
        // Narrows the dump character by character, which loses nothing because hex text is plain
        // ASCII.
        extra.emplace_back(frame.begin(), frame.end());
    }
    CliProcess cli(RunArgs(server.Port(), extra));
    ASSERT_TRUE(server.Accept()) << cli.Err();
    // Heartbeats dropped: the queue behind the write is full, so the write is stuck.
    ASSERT_TRUE(cli.WaitForOutput("\"event\":\"dropped\"", std::chrono::seconds(10))) << cli.Out();

    cli.Signal(SIGINT);
    // The second signal has to wait until the client reports the first: two sent close together
    // can merge into one while the first is pending. The deadline keeps a client that never
    // reports it from hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (cli.Err().find("Ctrl+C again stops at once") == std::string::npos
        && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_NE(cli.Err().find("Ctrl+C again stops at once"), std::string::npos) << cli.Err();
    cli.Signal(SIGINT);
    // Without it the run would end by itself once the grace is over, with exit 0.
    EXPECT_EQ(cli.Wait(std::chrono::seconds(10)), 130) << cli.Err();
    const std::string out = cli.Out();
    // Takes the last summary and looks for the exit code from there on, so the code found is not
    // one from an earlier event.
    const std::size_t summary = out.rfind("\"event\":\"summary\"");
    ASSERT_NE(summary, std::string::npos) << out;
    EXPECT_NE(out.find("\"exit_code\":130", summary), std::string::npos) << out.substr(summary);
}
#endif

} // namespace
} // namespace clitest
