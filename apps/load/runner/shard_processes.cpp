/*
 * Runs a load as several child processes and presents them as one. Start spawns a child per
 * argument list and keeps the read end of its stdout pipe; Wait then polls those pipes, turns
 * status lines back into numbers and hands their sum to the callback once a second. A stop signal
 * reaches the same loop through a pipe held in a file-wide variable, so only one Wait may run at a
 * time in a process. The loop ends when the children's pipes have closed, and only then are the
 * children reaped for their exits.
 */
#include "apps/load/runner/shard_processes.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "apps/load/runner/descriptor_limit.h"

extern char **environ; // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

namespace loadrun {

namespace {

// The stop signal's way into the poll loop: a handler may only write to a pipe.
int g_stopPipe[2] = {-1, -1};

extern "C" void OnStopSignal(int)
{
    const char byte = 1;
    // The handler can interrupt code between a failed call and its look at errno, so the write
    // must not leave its own value there.
    const int saved = errno;
    (void)!write(g_stopPipe[1], &byte, 1);
    errno = saved;
}

// Takes one unsigned number off the front of text, so that repeated calls read a line field by
// field. The digits must end at a space or at the end: "12 7" gives 12 and leaves " 7", while
// "12x", "-1" and a number beyond 64 bits are refused.
bool ReadNumber(std::string_view &text, std::uint64_t &value)
{
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return false;
    text.remove_prefix(start);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc {})
        return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return text.empty() || text.front() == ' ';
}

} // namespace

std::uint64_t ShardsNeeded(std::uint64_t terminals, std::uint64_t softLimit)
{
    if (softLimit <= kReservedDescriptors)
        return 0;
    const std::uint64_t each = softLimit - kReservedDescriptors;
    // Rounds up: with 1000 descriptors left for each process, 2500 terminals give 3499 / 1000 = 3
    // shards. No terminals give 0 here, which the return raises to 1, because 0 means impossible
    // to the caller.
    const std::uint64_t shards = (terminals + each - 1) / each;
    return shards > kMostAutomaticShards ? 0 : std::max<std::uint64_t>(1, shards);
}

std::string ShardStatusLine(const LiveStatus &s)
{
    // The field order is a contract with ReadShardStatusLine. Negative counts are written as 0
    // because the reader takes no minus sign and would drop the whole line.
    return "status " + std::to_string(s.target) + " "
        + std::to_string(std::max<std::int64_t>(0, s.connected)) + " "
        + std::to_string(s.sentPerSecond) + " " + std::to_string(s.receivedPerSecond) + " "
        + std::to_string(s.errors) + " " + std::to_string(s.rttP50Micros) + " "
        + std::to_string(s.rttP99Micros) + " " + std::to_string(s.late) + " "
        + std::to_string(std::max<std::int64_t>(0, s.loggedIn)) + "\n";
}

std::optional<LiveStatus> ReadShardStatusLine(std::string_view line)
{
    if (!line.starts_with("status "))
        return std::nullopt;
    line.remove_prefix(6);
    LiveStatus s;
    std::uint64_t connected = 0, loggedIn = 0;
    // Reads in the order ShardStatusLine writes. A missing, malformed or surplus field rejects the
    // line, so a half-read status never gets out.
    if (!ReadNumber(line, s.target) || !ReadNumber(line, connected)
        || !ReadNumber(line, s.sentPerSecond) || !ReadNumber(line, s.receivedPerSecond)
        || !ReadNumber(line, s.errors) || !ReadNumber(line, s.rttP50Micros)
        || !ReadNumber(line, s.rttP99Micros) || !ReadNumber(line, s.late)
        || !ReadNumber(line, loggedIn) || !line.empty())
        return std::nullopt;
    s.connected = static_cast<std::int64_t>(connected);
    s.loggedIn = static_cast<std::int64_t>(loggedIn);
    return s;
}

LiveStatus AddStatuses(const std::vector<LiveStatus> &statuses)
{
    LiveStatus sum;
    for (const LiveStatus &s : statuses) {
        sum.target += s.target;
        sum.connected += s.connected;
        sum.sentPerSecond += s.sentPerSecond;
        sum.receivedPerSecond += s.receivedPerSecond;
        sum.errors += s.errors;
        sum.late += s.late;
        sum.loggedIn += s.loggedIn;
        sum.rttP50Micros = std::max(sum.rttP50Micros, s.rttP50Micros);
        sum.rttP99Micros = std::max(sum.rttP99Micros, s.rttP99Micros);
    }
    return sum;
}

std::vector<std::string> ShardArguments(const std::vector<std::string> &parentArguments)
{
    static const std::vector<std::string> decided = {"--report", "--key", "--threads", "--ramp"};
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < parentArguments.size(); ++i) {
        const std::string &argument = parentArguments[i];
        const bool separate = std::find(decided.begin(), decided.end(), argument) != decided.end();
        // The "=" is part of the match, so a longer option that merely begins with one of these
        // names is kept.
        const bool joined = std::any_of(decided.begin(), decided.end(),
            [&](const std::string &name) { return argument.starts_with(name + "="); });
        // The value goes with its name: "--ramp", "50", "--key=a", "--x" leaves only "--x".
        if (separate)
            ++i; // and its value
        else if (!joined)
            kept.push_back(argument);
    }
    return kept;
}

bool ShardProcesses::Start(const std::string &program,
    const std::vector<std::vector<std::string>> &argvs, const std::vector<std::string> &errPaths,
    const std::vector<std::string> &extraEnvironment, std::string &error)
{
    std::vector<std::string> environment;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const bool replaced = std::any_of(
            extraEnvironment.begin(), extraEnvironment.end(), [&](const std::string &extra) {
                // Compares names up to and including the "=", so A=1 replaces another A= entry but
                // not AB=2. Dropping the inherited entry keeps the child from seeing two values
                // for one name.
                return text.substr(0, text.find('=') + 1) == extra.substr(0, extra.find('=') + 1);
            });
        if (!replaced)
            environment.push_back(text);
    }
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    // These pointers lead into the strings of environment, which must not change or go away until
    // the last spawn. The closing null ends the array.
    std::vector<char *> envp;
    envp.reserve(environment.size() + 1);
    for (std::string &entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    for (std::size_t i = 0; i < argvs.size(); ++i) {
        std::vector<std::string> arguments = argvs[i];
        arguments.insert(arguments.begin(), program);
        std::vector<char *> argv;
        argv.reserve(arguments.size() + 1);
        for (std::string &argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        int out[2] = {-1, -1};
        // Close-on-exec keeps this pipe's ends out of the shards. A write end inherited by a
        // sibling would hold the pipe open after its own shard had ended. The copy that adddup2
        // makes as the child's stdout does not carry the flag.
        if (pipe2(out, O_CLOEXEC) != 0) {
            error = "cannot start the shards: "
                + std::error_code(errno, std::generic_category()).message();
            StopAll();
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(
            &actions, STDERR_FILENO, errPaths[i].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        const int failed
            = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its write end, or the read in Wait would never see the end of
        // the stream and its loop would not finish.
        close(out[1]);
        // posix_spawn returns its error number, so the message is built from failed and not from
        // errno.
        if (failed != 0) {
            close(out[0]);
            error = "cannot start " + program + ": "
                + std::error_code(failed, std::generic_category()).message();
            StopAll();
            return false;
        }
        m_shards.push_back({pid, out[0], {}, {}});
    }
    return true;
}

void ShardProcesses::StopAll()
{
    for (const Shard &shard : m_shards) {
        // The check matters because kill with pid -1 would signal every process this one is
        // permitted to reach.
        if (shard.pid > 0)
            kill(shard.pid, SIGTERM);
    }
}

std::vector<ShardExit> ShardProcesses::Wait(const std::function<void(const LiveStatus &)> &onSecond)
{
    // Non-blocking, so that the draining loop below stops once the pipe is empty and the handler
    // cannot hang on a full one.
    if (pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_stopPipe[0] = g_stopPipe[1] = -1;
    struct sigaction stop
    { };
    stop.sa_handler = OnStopSignal;
    sigemptyset(&stop.sa_mask);
    struct sigaction oldInt
    {
    }, oldTerm {};
    sigaction(SIGINT, &stop, &oldInt);
    sigaction(SIGTERM, &stop, &oldTerm);

    using Clock = std::chrono::steady_clock;
    Clock::time_point nextSecond = Clock::now() + std::chrono::seconds(1);
    std::size_t open = m_shards.size();
    while (open > 0) {
        std::vector<pollfd> fds;
        std::vector<std::size_t> which;
        for (std::size_t i = 0; i < m_shards.size(); ++i) {
            if (m_shards[i].out >= 0) {
                fds.push_back({m_shards[i].out, POLLIN, 0});
                which.push_back(i);
            }
        }
        // Last in the list, so fds[k] and which[k] match for every entry before it.
        fds.push_back({g_stopPipe[0], POLLIN, 0});
        // Sleeps at most until the next report is due. The clamp to 0 matters when that time has
        // passed, as a negative timeout would make poll wait without limit. If a signal interrupts
        // poll, revents stay 0 and the handler's byte is found on the next round.
        const auto wait
            = std::chrono::duration_cast<std::chrono::milliseconds>(nextSecond - Clock::now());
        (void)poll(
            fds.data(), fds.size(), static_cast<int>(std::max<std::int64_t>(0, wait.count())));
        if (fds.back().revents != 0) {
            char drained[16];
            while (read(g_stopPipe[0], drained, sizeof drained) > 0)
                continue;
            StopAll();
        }
        for (std::size_t k = 0; k + 1 < fds.size(); ++k) {
            if (fds[k].revents == 0)
                continue;
            Shard &shard = m_shards[which[k]];
            char buffer[4096];
            const ssize_t n = read(shard.out, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            // A result of 0 means that no process holds the write end any more, which normally
            // means the shard has ended.
            if (n <= 0) {
                close(shard.out);
                shard.out = -1;
                --open;
                continue;
            }
            // A read may stop in the middle of a line or bring several. Whole lines are taken off
            // the front, the latest readable one becomes the shard's status, and the rest waits
            // for more bytes.
            shard.pending.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t newline; (newline = shard.pending.find('\n')) != std::string::npos;) {
                if (const auto status = ReadShardStatusLine(shard.pending.substr(0, newline)))
                    shard.last = *status;
                shard.pending.erase(0, newline + 1);
            }
        }
        if (Clock::now() >= nextSecond) {
            // Steps from the planned time and not from now, so small delays do not add up.
            nextSecond += std::chrono::seconds(1);
            std::vector<LiveStatus> statuses;
            for (const Shard &shard : m_shards)
                statuses.push_back(shard.last);
            if (onSecond)
                onSecond(AddStatuses(statuses));
        }
    }

    std::vector<ShardExit> exits;
    for (Shard &shard : m_shards) {
        int status = 0;
        // The stop handlers are installed without SA_RESTART, so a signal can interrupt this wait
        // and it has to be repeated.
        while (waitpid(shard.pid, &status, 0) < 0 && errno == EINTR)
            continue;
        // Once reaped, the pid may be given to another process. Clearing it keeps StopAll and the
        // destructor away from it.
        shard.pid = -1;
        // An exit with code 3 becomes {3, 0}, and a death by signal 9 becomes {-1, 9}.
        exits.push_back(WIFEXITED(status)
                ? ShardExit {WEXITSTATUS(status), 0}
                : ShardExit {-1, WIFSIGNALED(status) ? WTERMSIG(status) : 0});
    }
    // The old handlers return before the pipe closes, so OnStopSignal does not write to a
    // descriptor number that may have been reused.
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    close(g_stopPipe[0]);
    close(g_stopPipe[1]);
    g_stopPipe[0] = g_stopPipe[1] = -1;
    return exits;
}

// After a finished Wait there is nothing left to do here. Otherwise this asks the shards to stop
// and blocks until they have. The pipes are closed first, so a shard stuck writing to a full one
// is released.
ShardProcesses::~ShardProcesses()
{
    StopAll();
    for (Shard &shard : m_shards) {
        if (shard.out >= 0)
            close(shard.out);
        if (shard.pid > 0)
            waitpid(shard.pid, nullptr, 0);
    }
}

} // namespace loadrun
