// brelvane-cli as a child on Linux: posix_spawn with its standard streams on files, signals by
// kill, and a bounded wait that kills a program that does not end.
#include "tests/apps/cli/cli_process.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Starts the child with its standard streams on files in a fresh folder, then signals and reaps it
// by pid. The constructor stores the pid in m_process for Signal and Wait. m_exit stays empty
// until Wait has reaped the child; once it is set, neither method uses the pid again, as the
// system may give it to another process.
extern char **environ;

namespace clitest {

namespace {

std::filesystem::path FreshFolder()
{
    // mkdtemp replaces the X's in place, so pattern must be writable and afterwards holds the
    // created folder's name.
    std::string pattern = (std::filesystem::temp_directory_path() / "brelvane-cli-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

} // namespace

CliProcess::CliProcess(const std::string &program, const std::vector<std::string> &arguments,
    const std::vector<std::string> &extraEnvironment, const std::string &input)
    : m_folder(FreshFolder())
{
    std::ofstream(m_folder / "in", std::ios::binary) << input;

    // The inherited BRELVANE_KEY is dropped, so the child sees a key there only if
    // extraEnvironment supplies one.
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry)
        if (std::string_view(*entry).rfind("BRELVANE_KEY=", 0) != 0)
            environment.emplace_back(*entry);
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    // envp points into the strings of environment, which must stay unchanged until the spawn.
    std::vector<char *> envp;
    for (auto &entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::vector<std::string> args {program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (auto &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (m_folder / "in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(
        &actions, 1, (m_folder / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(
        &actions, 2, (m_folder / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    // posix_spawn returns the error number itself, and takes argv[0] as a path without searching
    // PATH.
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        throw std::runtime_error("cannot start " + args[0]);
    m_process = pid;
}

void CliProcess::Signal(int signal)
{
    if (!m_exit)
        ::kill(static_cast<pid_t>(m_process), signal);
}

std::optional<int> CliProcess::Wait(std::chrono::milliseconds timeout)
{
    const auto pid = static_cast<pid_t>(m_process);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!m_exit) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // An exit with status 2 gives 2; death by SIGINT (signal 2) gives 128 + 2 = 130.
            m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        // Checked after waitpid, so even a zero timeout, as the destructor passes, collects a
        // child that has already ended.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            // Marks the killed child as reaped: this call returns none, a later one returns -1.
            m_exit = -1;
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return m_exit;
}

} // namespace clitest
