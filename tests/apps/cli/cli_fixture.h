// What the command-line tests share: the usual run arguments, a server side that answers every
// frame until the client closes, and a file that goes away with the test.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/apps/cli/cli_process.h"
#include "tests/session/terminal_fixture.h"

namespace clitest {

using sessiontest::FramesOf;
using sessiontest::ReplyTo;
using sessiontest::TestKey;
using sessiontest::WaitForFrames;

// Host, port, IMEI and the test key ("secret"), then extra.
inline std::vector<std::string> RunArgs(std::uint16_t port, std::vector<std::string> extra = {})
{
    std::vector<std::string> args {"--host", "127.0.0.1", "--port", std::to_string(port), "--imei",
        "860000000000001", "--key", "secret"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// Answers each frame as the reference server does (with key) until the client closes.
inline void AnswerUntilClosed(
    testsupport::LoopbackPeer &peer, const protocol::KeyText &key = TestKey())
{
    std::size_t answered = 0;
    while (WaitForFrames(peer, answered + 1)) {
        const auto frames = FramesOf(peer.Received());
        for (; answered < frames.size(); ++answered)
            if (!peer.Send(ReplyTo(frames[answered], key)))
                return;
    }
}

class TemporaryText
{
public:
    TemporaryText(const std::string &name, const std::string &text)
        : m_path(std::filesystem::temp_directory_path()
            / (name + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this))))
    {
        std::ofstream(m_path, std::ios::binary) << text;
    }
    ~TemporaryText()
    {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    std::string Path() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

} // namespace clitest
