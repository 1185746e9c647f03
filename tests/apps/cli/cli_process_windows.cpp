// brelvane-cli as a child on Windows: CreateProcessW with a UTF-16 command line and environment
// (so a key outside the ANSI code page reaches the program whole), its standard streams on files,
// Ctrl+C in a console of its own, and a bounded wait that ends a program that does not.
#include "tests/apps/cli/cli_process.h"

#include <windows.h>

#include <csignal>
#include <fstream>
#include <random>
#include <stdexcept>

namespace clitest {

namespace {

std::wstring Wide(const std::string &utf8)
{
    if (utf8.empty())
        return {};
    const int length
        = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(
        CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

// One argument as CommandLineToArgvW and the C runtime split it again.
std::wstring Quoted(const std::wstring &argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes double only before a quote.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        quoted.push_back(c);
        backslashes = 0;
    }
    quoted.append(2 * backslashes, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

// The build names the program by its path on the build machine; under wine that machine's root is
// drive Z:.
std::wstring ProgramPath(const std::string &program)
{
    std::wstring path = Wide(program);
    if (path.starts_with(L"/")) {
        for (wchar_t &c : path)
            c = c == L'/' ? L'\\' : c;
        path.insert(0, L"Z:");
    }
    return path;
}

// Our environment without BRELVANE_KEY, then extra: a block of NUL-ended entries.
std::wstring EnvironmentBlock(const std::vector<std::string> &extra)
{
    std::wstring block;
    wchar_t *const strings = ::GetEnvironmentStringsW();
    for (const wchar_t *entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1)
        if (::_wcsnicmp(entry, L"BRELVANE_KEY=", 13) != 0)
            block.append(entry).push_back(L'\0');
    ::FreeEnvironmentStringsW(strings);
    for (const std::string &entry : extra)
        block.append(Wide(entry)).push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

HANDLE InheritableFile(const std::filesystem::path &path, bool write)
{
    SECURITY_ATTRIBUTES inherit {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE file = ::CreateFileW(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
        write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + path.string());
    return file;
}

std::filesystem::path FreshFolder()
{
    std::random_device random;
    for (;;) {
        const std::filesystem::path folder
            = std::filesystem::temp_directory_path() / ("brelvane-cli-" + std::to_string(random()));
        if (std::filesystem::create_directory(folder))
            return folder;
    }
}

} // namespace

CliProcess::CliProcess(const std::string &programPath, const std::vector<std::string> &arguments,
    const std::vector<std::string> &extraEnvironment, const std::string &input)
    : m_folder(FreshFolder())
{
    std::ofstream(m_folder / "in", std::ios::binary) << input;
    const std::wstring program = ProgramPath(programPath);
    std::wstring commandLine = Quoted(program);
    for (const std::string &argument : arguments)
        commandLine.append(L" ").append(Quoted(Wide(argument)));
    std::wstring environment = EnvironmentBlock(extraEnvironment);

    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = InheritableFile(m_folder / "in", false);
    startup.hStdOutput = InheritableFile(m_folder / "out", true);
    startup.hStdError = InheritableFile(m_folder / "err", true);
    PROCESS_INFORMATION started {};
    // A console of its own, so that a Ctrl+C sent to it reaches the program alone.
    const BOOL ok = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
        CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_CONSOLE, environment.data(), nullptr, &startup,
        &started);
    for (const HANDLE file : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
        ::CloseHandle(file);
    if (!ok)
        throw std::runtime_error("cannot start " + programPath);
    ::CloseHandle(started.hThread);
    m_process = reinterpret_cast<std::intptr_t>(started.hProcess);
}

void CliProcess::Signal(int signal)
{
    if (m_exit || signal != SIGINT)
        return;
    // Ctrl+C goes to every process of a console, so the program has a console of its own, which
    // this process joins for as long as it takes to press the keys, deaf to them meanwhile.
    ::FreeConsole();
    if (!::AttachConsole(::GetProcessId(reinterpret_cast<HANDLE>(m_process))))
        throw std::runtime_error("cannot join the program's console");
    ::SetConsoleCtrlHandler(nullptr, TRUE);
    ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    ::FreeConsole();
    ::SetConsoleCtrlHandler(nullptr, FALSE);
    ::AttachConsole(ATTACH_PARENT_PROCESS); // none under ctest
}

std::optional<int> CliProcess::Wait(std::chrono::milliseconds timeout)
{
    if (m_exit)
        return m_exit;
    const auto process = reinterpret_cast<HANDLE>(m_process);
    std::optional<int> exit;
    if (::WaitForSingleObject(process, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0) {
        DWORD code = 0;
        ::GetExitCodeProcess(process, &code);
        exit = static_cast<int>(code);
        m_exit = exit;
    } else {
        ::TerminateProcess(process, 1);
        ::WaitForSingleObject(process, INFINITE);
        m_exit = -1;
    }
    ::CloseHandle(process);
    return exit;
}

} // namespace clitest
