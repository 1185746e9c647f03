// The headless tools' command line, environment and file names as UTF-8 on every system.
//
// On Windows, main's argv and getenv are in the ANSI code page: a key or a file name with a
// character outside it is already lost ('?') before the tool sees it. There the arguments and
// the key's variable are read in UTF-16 and turned into UTF-8, and names are opened by their
// UTF-16 form; a key then meets the window's own exact conversion to the code page, which refuses
// what the code page cannot hold. Elsewhere the bytes are passed on as they are.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace invocation {

class Utf8Arguments
{
public:
    Utf8Arguments(int argc, char **argv);
    Utf8Arguments(const Utf8Arguments &) = delete;
    Utf8Arguments &operator=(const Utf8Arguments &) = delete;

    int Count() const { return static_cast<int>(m_arguments.size()); }
    // argv-style: Count() arguments, then a null pointer; valid while this object lives.
    char **Values() { return m_values.data(); }

private:
    std::vector<std::string> m_arguments;
    std::vector<char *> m_values;
};

// The variable's value in UTF-8, or none when it is not set. Not guarded against a thread that
// changes the environment: the tools read their variables before they start any.
std::optional<std::string> EnvironmentUtf8(const char *name);

// A UTF-8 file name as the system opens it.
std::filesystem::path PathFromUtf8(std::string_view name);

} // namespace invocation
