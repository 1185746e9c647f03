// What the three tools say when the command line is wrong, when asked for help or their version,
// and when their output cannot be written, each tool run as a process (on Linux: /dev/full and
// the locales are its own). A refusal names the option,
// says the rule, exits 2 and never shows a word that could be part of a key.
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <locale.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

#include "tests/apps/cli/cli_process.h"
#include "tests/support/loopback_server.h"

namespace clitest {
namespace {

// Runs the built programs as child processes, at paths the build passes in as macros, and judges
// them by exit status, stdout and stderr alone. Most tests are tables of cases: a program, its
// arguments and the text expected, with Joined adding the arguments under test to a command line
// that is otherwise complete. Across the tables, 0 stands for success, 1 for output that could not
// be written, 2 for a refused command line and 3 for a connection that was refused. The last tests
// need a Unix system, as they go through a shell, /dev/full and the C library's locales.
const std::string kCli = BRELVANE_CLI_PATH;
const std::string kLoad = BRELVANE_LOAD_PATH;
const std::string kServer = BRELVANE_SERVER_PATH;
const std::string kProbe = BRELVANE_PROBE_PATH;

// Words of a key typed without quotes; no message may show them.
const std::string kKeyWord = "Sesame42";

// Drops the folder and any extension, so a path ending in brelvane-cli.exe gives brelvane-cli, the
// name the programs put before their messages.
std::string NameOf(const std::string &program)
{
    std::string name = std::filesystem::path(program).stem().string();
    return name;
}

// Takes first by value and extends that copy, so one base command line can serve many cases
// without any of them changing it.
std::vector<std::string> Joined(
    std::vector<std::string> first, const std::vector<std::string> &then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// Strips every trailing \r and \n, so a version line compares equal whether it ended in "\n" or
// "\r\n".
std::string WithoutLineEnd(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

TEST(ToolMessages, RefusalsNameTheOptionAndTheRuleAndExitTwo)
{
    // Each base list is complete, so that the option a case adds is the only thing wrong and the
    // refusal can be about nothing else. The key is the secret word itself, which puts it at risk
    // of being shown in every case built on this list.
    const std::vector<std::string> cli {
        "--host", "127.0.0.1", "--port", "9", "--imei", "1", "--key", kKeyWord};
    // Without a key, so a case can add one typed without quotes: in "--key my Sesame42" the option
    // takes "my" and the second word is left over.
    const std::vector<std::string> cliNoKey {"--host", "127.0.0.1", "--port", "9", "--imei", "1"};
    const std::vector<std::string> load {
        "--port", "9", "--terminals", "5", "--imei-start", "1", "--key", kKeyWord};
    const std::vector<std::string> server {"--port", "0", "--key", kKeyWord};
    const std::vector<std::string> probe {"--port", "9", "--imei", "1", "--key", kKeyWord};
    struct Case
    {
        // A reference to one of the path constants above, not a copy; the cases must therefore
        // name those constants and never a temporary string.
        const std::string &program;
        std::vector<std::string> args;
        // Only the start of what follows the program's name: the check is a search, so a case may
        // leave out the tail, as some do with "(see --help)".
        std::string message;
    };
    // The refusal speaks of "a word" without quoting it, since a stray word may be the second half
    // of a key.
    const std::string kStray = "a word on the command line belongs to no option";
    // The upper bound is the largest signed 64-bit number. The same sentence is expected from
    // --imei and --imei-start, whichever program is run.
    const std::string imeiRule = "请输入IMEI号 (a whole number from 1 to 9223372036854775807)";
    // Numbers worth knowing before changing a case: 2592000 seconds is 30 times 86400. In "F9 9F
    // 0G" the spaces count and counting starts at 1, which puts the G at character 8. From IMEI
    // 9223372036854775800 only 8 terminals fit, up to the one ending in 807, so 20 go past the
    // end. Where kKeyWord stands as a port or a scenario's name, the refusal must name the option
    // and the rule but not the value.
    const Case cases[] = {
        // A mistyped option is named; a stray word is not shown; a value after '=' is not shown.
        {kCli, Joined(cli, {"--heatbeat", "1"}), "unknown option --heatbeat (see --help)"},
        {kCli, Joined(cli, {"--kye=" + kKeyWord}), "unknown option --kye (see --help)"},
        {kCli, Joined(cliNoKey, {"--key", "my", kKeyWord}), kStray},
        {kCli, {"decode", "--heatbeat", "F99F"}, "unknown option --heatbeat"},
        {kCli, {"decode", "F99F", kKeyWord, "--port", "9"}, "unknown option --port"},
        // Durations bounded within the clock's range, the bound said.
        {kCli, Joined(cli, {"--heartbeat", "1e10"}),
            "--heartbeat must be at most 2592000 seconds (30 days)"},
        {kCli, Joined(cli, {"--reply-timeout", "1e10"}),
            "--reply-timeout must be at most 2592000 seconds (30 days)"},
        {kCli,
            Joined(cli,
                {"--position-every", "1", "--route", "r.csv", "--follow-time", "--speed", "1e-6"}),
            "--speed must be at least 0.01"},
        {kCli, Joined(cli, {"--duration", "0"}), "--duration must be > 0"},
        {kCli, Joined(cli, {"--heartbeat", "0.0001"}),
            "--heartbeat must be at least 0.001 seconds"},
        {kCli, Joined(cli, {"--reply-timeout", "-1"}),
            "--reply-timeout must not be negative (0: no limit)"},
        {kCli, Joined(cli, {"--count", "0"}), "--count must be > 0"},
        {kCli, Joined(cli, {"--connect-timeout", "inf"}),
            "--connect-timeout must be a number of seconds"},
        {kCli, {"--host", "h", "--imei", "1", "--key", "k", "--port", kKeyWord},
            "--port must be a whole number"},
        {kCli, {"--host", "h", "--imei", "1", "--key", "k", "--port", "70000"},
            "--port must be at most 65535"},
        {kCli, Joined(cli, {"--send", "zz"}),
            "--send: the text is not hexadecimal (not a hex digit at character 1)"},
        {kCli, Joined(cli, {"--send", "F9 9F 0G"}),
            "--send: the text is not hexadecimal (not a hex digit at character 8)"},
        // Options that mean nothing without another name it.
        {kCli, Joined(cli, {"--speed", "2"}), "--speed requires --follow-time"},
        {kCli, Joined(cli, {"--follow-time"}), "--follow-time requires --route"},
        {kCli, Joined(cli, {"--loop"}), "--loop requires --route"},
        {kCli, Joined(cli, {"--reconnect-delay", "1"}), "--reconnect-delay requires --reconnect"},
        {kCli, Joined(cli, {"--reconnect-max", "1"}), "--reconnect-max requires --reconnect"},
        // What is no IMEI, with the window's text.
        {kCli, {"--host", "h", "--port", "9", "--key", "k", "--imei", "99999999999999999999999"},
            "--imei: " + imeiRule},
        {kCli, {"--host", "h", "--port", "9", "--key", "k", "--imei", "-5"}, "--imei: " + imeiRule},
        {kCli, {"--host", "h", "--port", "9", "--key", "k", "--imei", "86000000000000x"},
            "--imei: " + imeiRule},

        {kLoad, {"--port", "9", "--imei-start", "1", "--key", "k", "--terminals", "0"},
            "--terminals must be > 0"},
        {kLoad, Joined(load, {"--duration", "0"}), "--duration must be > 0"},
        {kLoad, Joined(load, {"--heartbeat", "1e10"}),
            "--heartbeat must be at most 2592000 seconds (30 days)"},
        {kLoad, Joined(load, {"--threads", "0"}), "--threads must be > 0"},
        {kLoad, Joined(load, {"--ramp", "-1"}), "--ramp must be at least 0"},
        {kLoad, Joined(load, {"--heatbeat", "1"}), "unknown option --heatbeat"},
        {kLoad, {"--port", "9", "--terminals", "5", "--imei-start", "1", "--key", "my", kKeyWord},
            kStray},
        {kLoad, Joined(load, {"--report", "/nonexistent/dir/r.json"}),
            "--report: cannot write /nonexistent/dir/r.json"},
        {kLoad, {"--port", "9", "--terminals", "5", "--key", "k", "--imei-start", "-5"},
            "--imei-start: " + imeiRule},
        {kLoad,
            {"--port", "9", "--terminals", "20", "--key", "k", "--imei-start",
                "9223372036854775800"},
            "--terminals: 20 terminals from --imei-start 9223372036854775800 go past the largest "
            "IMEI"},
        {kLoad, {"merge"}, "REPORT is required"},
        {kLoad, {"html", "a.json", kKeyWord}, kStray},
        {kLoad, {"merge", "a.json", "--port", "9"}, "unknown option --port"},

        {kServer, Joined(server, {"--heatbeat", "1"}), "unknown option --heatbeat"},
        {kServer, {"--port", "0", "--key", "my", kKeyWord}, kStray},
        {kServer, {"--key", "k"}, "--port is required"},
        {kServer, {"--key", "k", "--port", "70000"}, "--port must be at most 65535"},
        {kServer, Joined(server, {"--threads", "0"}), "--threads must be > 0"},
        {kServer, Joined(server, {"--delay-ms", "-1"}), "--delay-ms must be at least 0"},
        {kServer, Joined(server, {"--delay-ms", "1e10"}), "--delay-ms must be a whole number"},
        {kServer, Joined(server, {"--idle-timeout", "1e10"}),
            "--idle-timeout must be at most 86400 seconds (a day)"},
        {kServer, Joined(server, {"--max-body", "5"}), "--max-body must be at least 18"},
        {kServer, Joined(server, {"--max-owed", "0"}), "--max-owed must be > 0"},
        {kServer, Joined(server, {"--workers", "257"}), "--workers must be at most 256"},
        {kServer, Joined(server, {"--workers", "1.5"}), "--workers must be a whole number"},
        {kServer, Joined(server, {"--connections", "10"}), "--connections requires --workers"},
        {kServer, Joined(server, {"--workers", "2", "--connections", "10"}),
            "--connections: only --workers 0 takes it"},

        {kProbe, Joined(probe, {"--heatbeat", "1"}), "unknown option --heatbeat"},
        {kProbe, {"--port", "9", "--imei", "1", "--key", "my", kKeyWord}, kStray},
        {kProbe, {"--imei", "1", "--key", "k"}, "--port is required"},
        {kProbe, {"--port", "9", "--key", "k"}, "--imei is required"},
        {kProbe, {"--port", "9", "--key", "k", "--imei", "-5"}, "--imei: " + imeiRule},
        {kProbe, {"--port", "9", "--imei", "1"}, "a key is needed: --key, --key-file or"},
        {kProbe, Joined(probe, {"--only", kKeyWord}), "--only: a name that is no scenario's"},
        {kProbe, Joined(probe, {"--skip", "baseline", kKeyWord}),
            "--skip: a name that is no scenario's"},
        {kProbe, Joined(probe, {"--reply-timeout", "0"}), "--reply-timeout must be > 0"},
        {kProbe, Joined(probe, {"--churn-rate", "1e6"}), "--churn-rate must be at most 1000"},
        {kProbe, Joined(probe, {"--seed", "1"}), "--seed requires --fuzz"},
        {kProbe, Joined(probe, {"--fuzz", "0"}), "--fuzz must be > 0"},
        {kProbe, Joined(probe, {"--fuzz", "10", "--unsigned-share", "101"}),
            "--unsigned-share must be at most 100"},
        {kProbe, Joined(probe, {"--junit", "/nonexistent/dir/p.xml"}),
            "--junit: cannot write /nonexistent/dir/p.xml"},
    };
    for (const Case &c : cases) {
        const std::string name = NameOf(c.program);
        SCOPED_TRACE(name + ": " + c.message);
        const CliResult run = RunProgram(c.program, c.args);
        EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
        // A refusal goes to stderr alone, so a script that reads the program's stdout never takes
        // an error for a result.
        EXPECT_TRUE(run.out.empty()) << run.out;
        // The program's name must come directly before the message, which also fails a refusal
        // that is right in substance but comes from the wrong option.
        EXPECT_TRUE(Contains(run.err, name + ": " + c.message)) << run.err;
        // Checked in every case against the whole of stderr, not just the expected message, so a
        // usage text or an echo of the arguments would be caught too.
        EXPECT_FALSE(Contains(run.err, kKeyWord)) << run.err;
    }
}

TEST(ToolMessages, HelpListsEachCommandsOptionsUnderTheProgramsName)
{
    struct Case
    {
        const std::string &program;
        std::vector<std::string> args;
        // Fragments looked for anywhere in stdout, in no order, so the help may be laid out anew
        // as long as these words stay.
        std::vector<std::string> shown;
    };
    // The space after "--threads N" matters: it holds that no "=" and default follow the name
    // there. The subcommands are asked separately, and their usage line must carry the program's
    // name as well as their own.
    const Case cases[] = {
        {kCli, {"--help"},
            {"Usage: brelvane-cli [OPTIONS]", "--heartbeat SECONDS", "decode [--key K",
                "BRELVANE_KEY", "Exit status:"}},
        {kCli, {"decode", "--help"},
            {"Usage: brelvane-cli decode [OPTIONS] [HEX...]", "--key TEXT", "--key-file TEXT",
                "--json", "Exit status:"}},
        {kLoad, {"--help"},
            {"Usage: brelvane-load [OPTIONS]", "--threads N ", "one per core",
                "merge REPORT.json... [--report OUT.json]", "html REPORT.json", "Exit status:"}},
        {kLoad, {"merge", "--help"},
            {"Usage: brelvane-load merge [OPTIONS] REPORT...", "--report"}},
        {kLoad, {"html", "--help"}, {"Usage: brelvane-load html [OPTIONS] REPORT"}},
        {kServer, {"--help"},
            {"Usage: brelvane-server [OPTIONS]", "--drop-after N", "the empty key",
                "Exit status:"}},
        {kProbe, {"--help"},
            {"Usage: brelvane-probe [OPTIONS]", "--only", "--fuzz N", "--junit", "BRELVANE_KEY",
                "Exit status:", "half-close reset-mid-frame idle churn"}},
    };
    for (const Case &c : cases) {
        // Uses the first argument as the label, so every case needs at least one.
        SCOPED_TRACE(NameOf(c.program) + " " + c.args.front());
        const CliResult run = RunProgram(c.program, c.args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        for (const std::string &part : c.shown)
            EXPECT_TRUE(Contains(run.out, part)) << part << "\n" << run.out;
        // Neither the build's path nor, for the load tool, this machine's core count.
        EXPECT_FALSE(Contains(run.out, std::filesystem::path(c.program).parent_path().string()));
        // Compares addresses, not text: it works because program is a reference to the constant
        // itself. Were the member a copy, the condition would be false for every case and the
        // check below would never run.
        if (&c.program == &kLoad) {
            EXPECT_FALSE(Contains(run.out, "--threads N=")) << run.out;
        }
    }
}

TEST(ToolMessages, VersionIsTheProjectsOne)
{
    // The braces copy the four paths into a temporary list that lives as long as the loop, so the
    // references stay valid.
    for (const std::string &program : {kCli, kLoad, kServer, kProbe}) {
        SCOPED_TRACE(program);
        const CliResult run = RunProgram(program, {"--version"});
        EXPECT_EQ(run.exitCode, 0);
        // The whole output is compared, not searched: a name, one space, the build's version and a
        // line end, with nothing else around them.
        EXPECT_EQ(WithoutLineEnd(run.out), NameOf(program) + " " + BRELVANE_VERSION);
    }
}

TEST(ToolMessages, ServerSaysItUsesTheEmptyKeyWhenGivenNone)
{
    // Port 0 lets the system pick a free port, so the test cannot collide with another server.
    CliProcess server(kServer, {"--port", "0"});
    // The signal is sent only after this line has appeared, so that it meets a server that is up
    // and not one still starting. If the line never comes, the test stops here with the server's
    // stderr.
    ASSERT_TRUE(server.WaitForOutput("listening on")) << server.Err();
    server.Signal(SIGINT);
    // An interrupt is an ordinary way to stop the server, hence 0. Waiting also comes before
    // reading stderr below, so the text is complete when it is searched.
    EXPECT_EQ(server.Wait(), 0);
    EXPECT_TRUE(Contains(server.Err(),
        "brelvane-server: no --key, --key-file or BRELVANE_KEY: frames are checked and answered "
        "with the empty key"))
        << server.Err();

    // The same run with a key from the environment: the notice must vanish, which shows that this
    // source counts as a key given.
    CliProcess keyed(kServer, {"--port", "0"}, {"BRELVANE_KEY=" + kKeyWord});
    ASSERT_TRUE(keyed.WaitForOutput("listening on")) << keyed.Err();
    keyed.Signal(SIGINT);
    EXPECT_EQ(keyed.Wait(), 0);
    EXPECT_FALSE(Contains(keyed.Err(), "empty key")) << keyed.Err();
}

// Runs program with its stdout on /dev/full, which takes no byte.
CliResult RunIntoFullDisk(const std::string &program, const std::vector<std::string> &args)
{
    // After -c and its script, sh takes the next word as $0 and the rest as $@, so the program and
    // its arguments arrive unchanged, spaces included, without being pasted into the script. exec
    // puts the program in the shell's place, so the exit status is its own; only stdout is
    // redirected, and stderr can still be read.
    return RunProgram("/bin/sh", Joined({"-c", "exec \"$0\" \"$@\" > /dev/full", program}, args));
}

TEST(ToolMessages, AnOutputThatCannotBeWrittenEndsWithExitOne)
{
    // Lives to the end of the test, so the port goes on refusing in every case that names it.
    testsupport::RefusingPort refused;
    const std::string port = std::to_string(refused.Port());
    // The port number in the name keeps two runs of this test at the same time from writing the
    // same report.
    const std::filesystem::path report
        = std::filesystem::temp_directory_path() / ("brelvane-tool-messages-" + port + ".json");
    // One terminal, one thread and a tenth of a second: the smallest load run that still goes all
    // the way to a report.
    const std::vector<std::string> loadRun {"--port", port, "--terminals", "1", "--imei-start", "1",
        "--key", "k", "--duration", "0.1", "--threads", "1"};
    // A report to read back: every terminal refused, so exit 3, but the report is written.
    ASSERT_EQ(RunProgram(kLoad, Joined(loadRun, {"--report", report.string()})).exitCode, 3);

    struct Case
    {
        const std::string &program;
        std::vector<std::string> args;
        // True where stdout is the output that fails. Where it is false, /dev/full is given as the
        // report's path instead, and stdout works as usual.
        bool stdoutFull;
    };
    // Some cases fail twice: loadRun against the refused port ended with 3 above, and the CLI's
    // connection is refused as well. Here they must end with 1, so the failed write outranks the
    // failed connection.
    const Case cases[] = {
        {kCli, {"decode", "F99F0100"}, true},
        {kCli, {"--help"}, true},
        {kCli, {"--host", "127.0.0.1", "--port", port, "--imei", "1", "--key", "k"}, true},
        {kLoad, {"html", report.string()}, true},
        {kLoad, {"merge", report.string()}, true},
        {kLoad, {"merge", report.string(), "--report", "/dev/full"}, false},
        {kLoad, loadRun, true},
        {kLoad, Joined(loadRun, {"--report", "/dev/full"}), false},
        {kServer, {"--port", "0", "--key", "k"}, true},
        {kProbe, {"--list"}, true},
        {kProbe, {"--port", port, "--imei", "1", "--key", "k", "--junit", "/dev/full"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(NameOf(c.program) + " " + c.args.front());
        const CliResult run
            = c.stdoutFull ? RunIntoFullDisk(c.program, c.args) : RunProgram(c.program, c.args);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        // The same wording is expected for stdout and for a report file, from each program under
        // its own name.
        EXPECT_TRUE(Contains(run.err, NameOf(c.program) + ": cannot write")) << run.err;
    }
    // Removed only after the loop, since the html and merge cases read it.
    std::filesystem::remove(report);
}

// A locale whose encoding is not UTF-8 and whose C library speaks Chinese: one this system has,
// else one localedef makes in folder (the program is then pointed at it with LOCPATH).
std::optional<std::vector<std::string>> GbkLocaleEnvironment(const std::filesystem::path &folder)
{
    // newlocale only probes here: it returns null for a locale the system lacks, and the test's
    // own locale is never changed. The first name that exists is enough, and the handle is freed
    // at once because the child needs just the name.
    for (const char *name : {"zh_CN.GB18030", "zh_CN.GBK", "zh_CN.gbk"}) {
        const locale_t locale = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
        if (locale != static_cast<locale_t>(nullptr)) {
            freelocale(locale);
            return std::vector<std::string> {std::string("LC_ALL=") + name};
        }
    }
    // The folder is passed as $0 and quoted, so a path with spaces stays one word. The slash in
    // the output name makes localedef write into that folder and not into the system's locales.
    const CliResult made = RunProgram(
        "/bin/sh", {"-c", "localedef -i zh_CN -f GBK \"$0/zh_CN.GBK\"", folder.string()});
    // Covers a missing localedef too, for which the shell itself returns a non-zero status. The
    // caller turns the empty result into a skipped test.
    if (made.exitCode != 0)
        return std::nullopt;
    // Both are needed: LOCPATH says where to look, and LC_ALL names the folder inside it that
    // localedef has just made.
    return std::vector<std::string> {"LOCPATH=" + folder.string(), "LC_ALL=zh_CN.GBK"};
}

TEST(ToolMessages, JsonLinesAreUtf8WhateverTheLocale)
{
    // The process id keeps test processes that run side by side from sharing, and deleting, one
    // another's locale.
    const std::filesystem::path folder
        = std::filesystem::temp_directory_path() / ("brelvane-locale-" + std::to_string(getpid()));
    // Must exist before the call below, as localedef writes its result inside it.
    std::filesystem::create_directories(folder);
    const auto environment = GbkLocaleEnvironment(folder);
    if (!environment) {
        std::filesystem::remove_all(folder);
        GTEST_SKIP() << "no GBK locale here, and localedef cannot make one";
    }
    testsupport::RefusingPort refused;
    const CliResult run = RunProgram(kCli,
        {"--host", "127.0.0.1", "--port", std::to_string(refused.Port()), "--imei", "1", "--key",
            "k", "--json"},
        *environment);
    // Only now, once the program has ended: it may have loaded its locale from this folder.
    std::filesystem::remove_all(folder);
    EXPECT_EQ(run.exitCode, 3) << run.err;
    std::istringstream lines(run.out);
    std::string message;
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        // The parser refuses a string that is not UTF-8.
        const auto json = nlohmann::json::parse(line, nullptr, false);
        // With exceptions turned off, a failed parse comes back as a discarded value, so the
        // offending line can be shown in the failure.
        ASSERT_FALSE(json.is_discarded()) << line;
        if (json["event"] == "error")
            message = json["message"];
    }
    EXPECT_EQ(count, 2u) << run.out;
    // The C library's own text, in the locale's encoding, turned into UTF-8; where it has no
    // Chinese messages the text is English, and UTF-8 all the same.
    if (message != "Connection refused") {
        // Also reached when no error event was printed: message is then still empty, differs from
        // both texts and fails here.
        EXPECT_EQ(message, "拒绝连接");
    }
}

} // namespace
} // namespace clitest
