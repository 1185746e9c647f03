// Text files the headless tools read whole (routes, key files, key lists, load reports), read one
// way: by a UTF-8 name on every system, refused when the name is a folder or the file is larger
// than its reader allows (a disk image or /dev/zero given by mistake is not read into memory), and
// split into lines however the editor ended them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The bound of a file read whole unless its reader needs a tighter one: far above any route, key
// list or report a person makes, far below what would exhaust a machine's memory.
inline constexpr std::size_t kMostTextFileBytes = std::size_t {256} << 20;

struct TextFileResult
{
    std::string content; // the file's bytes as they are, when error is empty
    std::string error; // why not, without the name: "is a folder, not a file", "larger than 64 KiB"
};

// The whole file at path (UTF-8 on every system: Windows opens it by its UTF-16 form). Refused
// when it cannot be opened or read (the system's reason follows), is a folder, or holds more than
// mostBytes bytes.
TextFileResult ReadTextFile(const std::string &path, std::size_t mostBytes = kMostTextFileBytes);

// "64 KiB", "256 MiB", or "100 bytes" when bytes is no whole number of either: a bound as a
// message gives it.
std::string SizeText(std::size_t bytes);

// text without the UTF-8 byte order mark that Windows editors (Notepad) put at its start, which
// belongs to no line.
std::string_view WithoutByteOrderMark(std::string_view text);

// Splits at '\n'; a CR before it (Windows files) is dropped. A final line without '\n' counts,
// an empty text after the last '\n' does not.
std::vector<std::string_view> SplitLines(std::string_view text);

} // namespace platform
