#include "tests/support/tshark_runner.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

std::filesystem::path MakeFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "brelvane-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

std::string ReadAll(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

} // namespace

std::string FindTshark()
{
    const char *path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / "tshark";
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return {};
}

TsharkRun RunTshark(
    const std::vector<std::string> &arguments, const std::vector<std::string> &extraEnvironment)
{
    TsharkRun run;
    const std::string tshark = FindTshark();
    const std::filesystem::path home = MakeFolder();
    if (tshark.empty() || home.empty())
        return run;
    const std::filesystem::path outPath = home / "out", errPath = home / "err";

    std::vector<char *> argv {const_cast<char *>(tshark.c_str())};
    for (const std::string &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    // The environment is built before the fork: the child only calls what is safe after one.
    std::vector<std::string> environment {"HOME=" + home.string()};
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    for (char **e = environ; *e; ++e) {
        const std::string_view entry(*e);
        if (!entry.starts_with("HOME=") && !entry.starts_with("XDG_CONFIG_HOME=")
            && !entry.starts_with("WIRESHARK_CONFIG_DIR=") && !entry.starts_with("BRELVANE_KEY="))
            environment.emplace_back(entry);
    }
    std::vector<char *> envp;
    for (std::string &e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        alarm(60); // survives exec: a hung tshark is killed instead of hanging the suite
        execve(tshark.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid) {
        run.started = true;
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.out = ReadAll(outPath);
        run.err = ReadAll(errPath);
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return run;
}

TemporaryFile::TemporaryFile(const std::string &name, std::span<const std::uint8_t> bytes)
    : m_folder(MakeFolder()), m_path(m_folder / name)
{
    std::ofstream file(m_path, std::ios::binary);
    file.write(
        reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TemporaryFile::~TemporaryFile()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

std::vector<std::vector<std::string>> FieldRows(const std::string &out)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::size_t from = 0;
        for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
            fields.push_back(line.substr(from, tab - from));
        fields.push_back(line.substr(from));
        rows.push_back(std::move(fields));
    }
    return rows;
}

} // namespace testsupport
