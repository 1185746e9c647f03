// The ANSI encoding a test's conversions run under, and the bytes it expects a text to have there.
//
// On Linux the encoding is the thread's LC_CTYPE, and a test can switch its thread to UTF-8 for a
// while, as a Qt application on a UTF-8 desktop runs. On Windows it is the process's ANSI code
// page, fixed when the process starts (under wine, by LC_ALL): a test cannot switch it, so it reads
// which one it has and expects that encoding's bytes. The Windows suite runs once under wine's
// default code page (1252) and once under LC_ALL=zh_CN.UTF-8 (936, GBK).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace testsupport {

enum class AnsiEncoding
{
    Utf8,
    Gbk, // code page 936
    Latin1, // code page 1252
    Other
};

// The encoding ToAnsi uses on this thread now.
AnsiEncoding CurrentAnsiEncoding();

// For its lifetime, an encoding that holds Chinese text where a thread may choose one: UTF-8 on
// Linux. On Windows it changes nothing.
class CjkCapableAnsi
{
public:
    CjkCapableAnsi();
    ~CjkCapableAnsi();
    CjkCapableAnsi(const CjkCapableAnsi &) = delete;
    CjkCapableAnsi &operator=(const CjkCapableAnsi &) = delete;

private:
    void *m_locale = nullptr;
    void *m_previous = nullptr;
};

// One text's bytes in each encoding a test knows; an empty optional where that encoding cannot
// hold the text exactly.
struct EncodedAs
{
    std::optional<std::string_view> utf8;
    std::optional<std::string_view> gbk;
    std::optional<std::string_view> latin1;
};

// The text's bytes in the current encoding, or nothing when that encoding cannot hold it (or is one
// the test has no column for).
std::optional<std::string> InCurrentEncoding(const EncodedAs &text);

// A name for the current encoding, for a test's trace.
std::string_view CurrentAnsiEncodingName();

} // namespace testsupport
