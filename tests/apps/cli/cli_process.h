// brelvane-cli (or another of the tools) run as a child process: arguments without a shell, stdin
// from a string, stdout and stderr kept in files read back at the end, an environment without the
// user's BRELVANE_KEY. posix_spawn on Linux; CreateProcessW on Windows, with the arguments and
// environment in UTF-16 so that a key outside the ANSI code page reaches the program whole.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace clitest {

class CliProcess
{
public:
    // Starts brelvane-cli; extraEnvironment entries are "NAME=value".
    CliProcess(const std::vector<std::string> &arguments,
        const std::vector<std::string> &extraEnvironment = {}, const std::string &input = {});
    // Starts the program at this path (another of the tools, or a shell) the same way.
    CliProcess(const std::string &program, const std::vector<std::string> &arguments,
        const std::vector<std::string> &extraEnvironment = {}, const std::string &input = {});
    CliProcess(const CliProcess &) = delete;
    CliProcess &operator=(const CliProcess &) = delete;
    ~CliProcess();

    // Linux: any signal. Windows: SIGINT only, as Ctrl+C in the program's console.
    void Signal(int signal);
    // The exit status, or none when the process did not end within timeout (it is then killed).
    std::optional<int> Wait(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
    // Waits until stdout holds this text; false on timeout.
    bool WaitForOutput(const std::string &text,
        std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) const;

    std::string Out() const;
    std::string Err() const;

private:
    std::filesystem::path m_folder;
    std::intptr_t m_process = -1; // pid on Linux, process handle on Windows
    std::optional<int> m_exit;
};

// Runs to the end: exit status (-1 on timeout), stdout and stderr.
struct CliResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
};
CliResult RunCli(const std::vector<std::string> &arguments,
    const std::vector<std::string> &extraEnvironment = {}, const std::string &input = {});
CliResult RunProgram(const std::string &program, const std::vector<std::string> &arguments,
    const std::vector<std::string> &extraEnvironment = {}, const std::string &input = {});

} // namespace clitest
