#include "tests/support/ansi_encoding.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#endif

namespace testsupport {

#ifdef _WIN32

AnsiEncoding CurrentAnsiEncoding()
{
    switch (GetACP()) {
    case CP_UTF8:
        return AnsiEncoding::Utf8;
    case 936:
        return AnsiEncoding::Gbk;
    case 1252:
        return AnsiEncoding::Latin1;
    default:
        return AnsiEncoding::Other;
    }
}

CjkCapableAnsi::CjkCapableAnsi() = default;
CjkCapableAnsi::~CjkCapableAnsi() = default;

#else

AnsiEncoding CurrentAnsiEncoding()
{
    // glibc answers for the calling thread's locale.
    const char *codeset = nl_langinfo(CODESET);
    if (std::strcmp(codeset, "UTF-8") == 0)
        return AnsiEncoding::Utf8;
    if (std::strcmp(codeset, "GBK") == 0 || std::strcmp(codeset, "GB18030") == 0)
        return AnsiEncoding::Gbk;
    if (std::strcmp(codeset, "CP1252") == 0)
        return AnsiEncoding::Latin1;
    return AnsiEncoding::Other;
}

CjkCapableAnsi::CjkCapableAnsi()
{
    const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    m_locale = utf8;
    m_previous = uselocale(utf8);
}

CjkCapableAnsi::~CjkCapableAnsi()
{
    uselocale(static_cast<locale_t>(m_previous));
    freelocale(static_cast<locale_t>(m_locale));
}

#endif

std::optional<std::string> InCurrentEncoding(const EncodedAs &text)
{
    std::optional<std::string_view> bytes;
    switch (CurrentAnsiEncoding()) {
    case AnsiEncoding::Utf8:
        bytes = text.utf8;
        break;
    case AnsiEncoding::Gbk:
        bytes = text.gbk;
        break;
    case AnsiEncoding::Latin1:
        bytes = text.latin1;
        break;
    case AnsiEncoding::Other:
        break;
    }
    if (!bytes)
        return std::nullopt;
    return std::string(*bytes);
}

std::string_view CurrentAnsiEncodingName()
{
    switch (CurrentAnsiEncoding()) {
    case AnsiEncoding::Utf8:
        return "UTF-8";
    case AnsiEncoding::Gbk:
        return "GBK (936)";
    case AnsiEncoding::Latin1:
        return "Windows-1252";
    case AnsiEncoding::Other:
        break;
    }
    return "another encoding";
}

} // namespace testsupport
