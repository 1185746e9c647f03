/*
 * Tries out and writes the tools' outputs, handing back an error text that is empty on success.
 * Streams tell only that they failed, so both file functions clear errno before opening and
 * CannotWrite looks there for the reason.
 */
#include "apps/invocation/output_files.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

#include "apps/invocation/command_line.h"
#include "apps/invocation/system_text.h"

namespace invocation {

namespace {

std::string CannotWrite(const std::string &path)
{
    // Taken before any string is built, since an allocation may change errno.
    const int error = errno;
    std::string text = "cannot write " + path;
    if (error != 0)
        text += ": " + SystemErrorText(std::error_code(error, std::generic_category()));
    return text;
}

} // namespace

std::string OutputPathRefusal(const std::string &path)
{
    const std::filesystem::path file = PathFromUtf8(path);
    std::error_code ignored;
    // Asked before the open, which creates a missing file.
    const bool existed = std::filesystem::exists(file, ignored);
    errno = 0;
    // Appending opens the file for writing without cutting what it holds.
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (!out)
        return CannotWrite(path);
    out.close();
    if (!existed)
        std::filesystem::remove(file, ignored);
    return {};
}

std::string WriteTextFile(const std::string &path, std::string_view text)
{
    errno = 0;
    std::ofstream out(PathFromUtf8(path), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    // A failed open or write leaves the stream failed, and close flushes the rest, so this one
    // test covers all three.
    if (!out)
        return CannotWrite(path);
    return {};
}

std::string FlushStandardOutput()
{
    std::cout.flush();
    if (!std::cout)
        return "cannot write to stdout";
    return {};
}

} // namespace invocation
