#include "platform/runtime/text_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace platform {

namespace {

std::FILE *OpenForReading(const std::filesystem::path &name)
{
#ifdef _WIN32
    return ::_wfopen(name.c_str(), L"rb");
#else
    return std::fopen(name.c_str(), "rb");
#endif
}

} // namespace

TextFileResult ReadTextFile(const std::string &path, std::size_t mostBytes)
{
    // libstdc++ turns a char8_t name into UTF-16 on Windows and keeps the bytes elsewhere.
    const std::filesystem::path name(std::u8string(path.begin(), path.end()));
    // Linux opens a folder for reading and only the read fails; Windows refuses the open with
    // "Permission denied". Either way the person gave a folder, and is told so.
    std::error_code ignored;
    if (std::filesystem::is_directory(name, ignored))
        return {{}, "is a folder, not a file"};
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(OpenForReading(name), std::fclose);
    if (!file)
        return {{}, "cannot be opened: " + std::generic_category().message(errno)};
    TextFileResult result;
    char buffer[65536];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        result.content.append(buffer, got);
        // Checked as it grows, so an endless file (/dev/zero, a pipe) ends at the bound too.
        if (result.content.size() > mostBytes)
            return {{}, "larger than " + SizeText(mostBytes)};
        if (got < sizeof buffer)
            break;
    }
    if (std::ferror(file.get()))
        return {{}, "cannot be read: " + std::generic_category().message(errno)};
    return result;
}

std::string SizeText(std::size_t bytes)
{
    if (bytes != 0 && bytes % (std::size_t {1} << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes != 0 && bytes % 1024 == 0)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

std::string_view WithoutByteOrderMark(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    return text;
}

std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

} // namespace platform
