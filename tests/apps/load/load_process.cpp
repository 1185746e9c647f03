/*
 * Starts child processes and waits for them with a time limit. Launches go through Spawn and waits
 * through WaitBounded, which polls and kills a child that overruns. RunShell does both in one call
 * and hands back the child's stderr, while BackgroundProcess holds the pid in between so that a
 * test can signal the child first.
 */
#include "load_process.h"

#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace loadtest {

namespace {

int WaitBounded(pid_t pid, std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Blocks until the killed child is reaped, or it would stay behind as a zombie.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child ended by a signal has no exit status, so it gives -1 just as a timeout does.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t Spawn(const std::vector<std::string> &argv)
{
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    // posix_spawn finds the end of the arguments by this null.
    args.push_back(nullptr);
    pid_t pid = -1;
    // args[0] is used as a path as it stands; PATH is not searched.
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    return pid;
}

} // namespace

std::string ReadTextFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ProcessResult RunShell(const std::string &commandLine, std::chrono::seconds timeout)
{
    const std::string errPath
        = ::testing::TempDir() + "brelvane_load_stderr_" + std::to_string(getpid());
    const pid_t pid = Spawn({"/bin/sh", "-c", commandLine + " 2>" + errPath});
    ProcessResult result;
    if (pid < 0)
        return result;
    result.exitStatus = WaitBounded(pid, timeout);
    result.stderrText = ReadTextFile(errPath);
    std::remove(errPath.c_str());
    return result;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string> &argv) : m_pid(Spawn(argv)) { }

BackgroundProcess::~BackgroundProcess()
{
    if (m_pid > 0)
        Wait(std::chrono::seconds(1));
}

void BackgroundProcess::Signal(int signal)
{
    if (m_pid > 0)
        kill(m_pid, signal);
}

int BackgroundProcess::Wait(std::chrono::seconds timeout)
{
    if (m_pid <= 0)
        return -1;
    const int status = WaitBounded(m_pid, timeout);
    // Once reaped, the pid may be given to another process, so a later Signal, Wait or destructor
    // must not use it.
    m_pid = -1;
    return status;
}

std::optional<loadreport::Report> ReadReportFile(const std::string &path)
{
    loadreport::ReportResult read = loadreport::ReportFromJson(ReadTextFile(path), path);
    EXPECT_EQ(read.error, "");
    if (!read.error.empty())
        return std::nullopt;
    return std::move(read.report);
}

} // namespace loadtest
