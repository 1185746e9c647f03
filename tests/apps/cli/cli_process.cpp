// What both systems' child processes share: the output files and waiting for text in them. The
// start, the signal and the wait are in cli_process_posix.cpp and cli_process_windows.cpp.
#include "tests/apps/cli/cli_process.h"

#include <fstream>
#include <sstream>
#include <thread>

namespace clitest {

namespace {

std::string ReadAll(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

CliProcess::CliProcess(const std::vector<std::string> &arguments,
    const std::vector<std::string> &extraEnvironment, const std::string &input)
    : CliProcess(BRELVANE_CLI_PATH, arguments, extraEnvironment, input)
{ }

CliProcess::~CliProcess()
{
    if (!m_exit)
        Wait(std::chrono::milliseconds(0));
    // Windows removes a file only when the last handle on it closes, which may come a moment after
    // the program ends; until then the folder is not empty.
    std::error_code ignored;
    for (const char *name : {"in", "out", "err"})
        std::filesystem::remove(m_folder / name, ignored);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::error_code error;
    while (!std::filesystem::remove(m_folder, error) && error
        && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

bool CliProcess::WaitForOutput(const std::string &text, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Out().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string CliProcess::Out() const
{
    return ReadAll(m_folder / "out");
}

std::string CliProcess::Err() const
{
    return ReadAll(m_folder / "err");
}

CliResult RunCli(const std::vector<std::string> &arguments,
    const std::vector<std::string> &extraEnvironment, const std::string &input)
{
    return RunProgram(BRELVANE_CLI_PATH, arguments, extraEnvironment, input);
}

CliResult RunProgram(const std::string &program, const std::vector<std::string> &arguments,
    const std::vector<std::string> &extraEnvironment, const std::string &input)
{
    CliProcess process(program, arguments, extraEnvironment, input);
    const auto exit = process.Wait();
    return {exit.value_or(-1), process.Out(), process.Err()};
}

} // namespace clitest
