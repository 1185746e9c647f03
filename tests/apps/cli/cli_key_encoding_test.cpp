// A key with characters beyond ASCII, given on the command line or in BRELVANE_KEY: hashed over
// its bytes in the ANSI encoding the program runs under, as the window hashes it, or refused
// where that encoding cannot hold it. On Windows this is the path through the UTF-16 command line
// and environment: main's own argv would have turned the key into '?' already.
#include <gtest/gtest.h>

#include "tests/apps/cli/cli_fixture.h"
#include "tests/support/ansi_encoding.h"
#include "tests/support/reference_md5.h"

namespace clitest {
namespace {

using testsupport::AnsiEncoding;

// The key text of these ANSI bytes, from the reference MD5 rather than from ours.
protocol::KeyText KeyTextOfBytes(std::string_view ansi)
{
    const std::vector<std::uint8_t> digest = testsupport::ReferenceMd5(
        {reinterpret_cast<const std::uint8_t *>(ansi.data()), ansi.size()});
    protocol::KeyText text {};
    for (std::size_t i = 0; i < digest.size(); ++i) {
        text[2 * i] = static_cast<std::uint8_t>("0123456789ABCDEF"[digest[i] >> 4]);
        text[2 * i + 1] = static_cast<std::uint8_t>("0123456789ABCDEF"[digest[i] & 15]);
    }
    return text;
}

TEST(CliKeyEncoding, HashedOverItsAnsiBytesOrRefused)
{
    const std::string key = "密钥";
    struct Row
    {
        AnsiEncoding encoding;
        const char
            *linuxLocale; // the program's LC_ALL on Linux; Windows runs the process's code page
        std::optional<std::string> bytes; // none: the encoding has no form for the key
    };
    const Row rows[] = {
        {AnsiEncoding::Gbk, "zh_CN.GBK", "\xC3\xDC\xD4\xBF"},
        {AnsiEncoding::Utf8, "C.UTF-8", "\xE5\xAF\x86\xE9\x92\xA5"},
        {AnsiEncoding::Latin1, "en_US.CP1252", std::nullopt},
        {AnsiEncoding::Ascii, "C", std::nullopt},
    };
    std::size_t rowsRun = 0;
    for (const Row &row : rows) {
        // On Linux: whether the system has the locale; on Windows: whether this run's code page.
        if (!testsupport::AnsiEncodingScope(row.encoding).InForce())
            continue;
        ++rowsRun;
        for (const bool fromEnvironment : {false, true}) {
            SCOPED_TRACE(std::string(testsupport::EncodingName(row.encoding))
                + (fromEnvironment ? ", BRELVANE_KEY" : ", --key"));
            testsupport::LoopbackServer server;
            std::vector<std::string> args {"--host", "127.0.0.1", "--port",
                std::to_string(server.Port()), "--imei", "860000000000001", "--count", "1",
                "--expect-replies"};
            std::vector<std::string> environment;
#ifndef _WIN32
            environment.push_back(std::string("LC_ALL=") + row.linuxLocale);
#endif
            if (fromEnvironment)
                environment.push_back("BRELVANE_KEY=" + key);
            else
                args.insert(args.end(), {"--key", key});

            if (row.bytes) {
                CliProcess cli(args, environment);
                auto peer = server.Accept();
                ASSERT_TRUE(peer);
                // The program checks the reply with its own key text: 0 only when they agree.
                AnswerUntilClosed(*peer, KeyTextOfBytes(*row.bytes));
                EXPECT_EQ(cli.Wait(), 0) << cli.Out() << cli.Err();
            } else {
                const CliResult run = RunCli(args, environment);
                EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
                const std::string source = fromEnvironment ? "BRELVANE_KEY" : "--key";
                EXPECT_NE(run.err.find(source + ": 预共享密钥含有当前编码无法表示的字符"),
                    std::string::npos)
                    << run.err;
            }
        }
    }
    EXPECT_GT(rowsRun, 0u);
}

} // namespace
} // namespace clitest
