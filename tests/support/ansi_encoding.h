// The ANSI encoding a test's conversions run under.
//
// On Linux it is the thread's LC_CTYPE, which a test switches for a while. On Windows it is the
// process's ANSI code page, fixed when the process starts (under wine, by LC_ALL), which no test
// can switch: a row of a table written for another encoding is passed over there. The Windows suite
// runs once under wine's default code page (1252) and once under LC_ALL=zh_CN.UTF-8 (936, GBK).
#pragma once

namespace testsupport {

enum class AnsiEncoding
{
    Ascii, // the plain C locale (Linux only)
    Utf8,
    Gbk, // code page 936
    Latin1 // code page 1252
};

const char *EncodingName(AnsiEncoding encoding);

// For its lifetime the calling thread converts in the given encoding, where it can: on Linux when
// the system has a locale for it; on Windows when the process already runs under it.
class AnsiEncodingScope
{
public:
    explicit AnsiEncodingScope(AnsiEncoding encoding);
    ~AnsiEncodingScope();
    AnsiEncodingScope(const AnsiEncodingScope &) = delete;
    AnsiEncodingScope &operator=(const AnsiEncodingScope &) = delete;

    bool InForce() const { return m_inForce; }

private:
    bool m_inForce = false;
    void *m_locale = nullptr;
    void *m_previous = nullptr;
};

// Runs check(row) for every row of a table whose encoding (row.encoding) can be put in force here,
// under that encoding; returns how many rows ran, so that a test none of whose rows could run can
// say it was skipped rather than pass.
template <class Rows, class Check> int ForEachRowInItsEncoding(const Rows &rows, Check check)
{
    int ran = 0;
    for (const auto &row : rows) {
        const AnsiEncodingScope encoding(row.encoding);
        if (!encoding.InForce())
            continue;
        ++ran;
        check(row);
    }
    return ran;
}

} // namespace testsupport
