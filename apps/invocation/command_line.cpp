#include "apps/invocation/command_line.h"

#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cwchar>

#include "platform/runtime/utf8_text.h"
#endif

namespace invocation {

namespace {

#ifdef _WIN32

std::string WideToUtf8(const wchar_t *text)
{
    return platform::Utf16ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t *>(text), std::wcslen(text)));
}

std::vector<std::string> ArgumentsOf(int argc, char **argv)
{
    int count = 0;
    wchar_t **wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr)
        return {argv, argv + argc};
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(WideToUtf8(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

#else

std::vector<std::string> ArgumentsOf(int argc, char **argv)
{
    return {argv, argv + argc};
}

#endif

} // namespace

Utf8Arguments::Utf8Arguments(int argc, char **argv) : m_arguments(ArgumentsOf(argc, argv))
{
    for (std::string &argument : m_arguments)
        m_values.push_back(argument.data());
    m_values.push_back(nullptr);
}

std::optional<std::string> EnvironmentUtf8(const char *name)
{
#ifdef _WIN32
    const std::wstring wideName(name, name + std::strlen(name)); // our names are ASCII
    const wchar_t *value = ::_wgetenv(wideName.c_str()); // before any thread starts
    if (value == nullptr)
        return std::nullopt;
    return WideToUtf8(value);
#else
    // NOLINTNEXTLINE(concurrency-mt-unsafe): read before any thread starts (see the header)
    const char *value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
#endif
}

std::filesystem::path PathFromUtf8(std::string_view name)
{
    // libstdc++ converts char8_t names to UTF-16 on Windows and keeps the bytes elsewhere.
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

} // namespace invocation
