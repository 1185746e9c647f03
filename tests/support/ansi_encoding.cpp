#include "tests/support/ansi_encoding.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <clocale>
#include <locale.h>
#endif

namespace testsupport {

const char *EncodingName(AnsiEncoding encoding)
{
    switch (encoding) {
    case AnsiEncoding::Ascii:
        return "ASCII";
    case AnsiEncoding::Utf8:
        return "UTF-8";
    case AnsiEncoding::Gbk:
        return "GBK (936)";
    case AnsiEncoding::Latin1:
        return "Windows-1252";
    }
    return "?";
}

#ifdef _WIN32

AnsiEncodingScope::AnsiEncodingScope(AnsiEncoding encoding)
{
    const UINT codePage = GetACP();
    m_inForce = (encoding == AnsiEncoding::Utf8 && codePage == CP_UTF8)
        || (encoding == AnsiEncoding::Gbk && codePage == 936)
        || (encoding == AnsiEncoding::Latin1 && codePage == 1252);
}

AnsiEncodingScope::~AnsiEncodingScope() = default;

#else

namespace {

const char *const kAsciiLocales[] = {"C", nullptr};
const char *const kUtf8Locales[] = {"C.UTF-8", nullptr};
const char *const kGbkLocales[] = {"zh_CN.GBK", "zh_CN.gbk", nullptr};
const char *const kLatin1Locales[] = {"en_US.CP1252", nullptr};

const char *const *LocalesFor(AnsiEncoding encoding)
{
    switch (encoding) {
    case AnsiEncoding::Ascii:
        return kAsciiLocales;
    case AnsiEncoding::Utf8:
        return kUtf8Locales;
    case AnsiEncoding::Gbk:
        return kGbkLocales;
    case AnsiEncoding::Latin1:
        return kLatin1Locales;
    }
    return kAsciiLocales;
}

} // namespace

AnsiEncodingScope::AnsiEncodingScope(AnsiEncoding encoding)
{
    for (const char *const *name = LocalesFor(encoding); *name != nullptr; ++name) {
        const locale_t locale = newlocale(LC_CTYPE_MASK, *name, static_cast<locale_t>(nullptr));
        if (locale != static_cast<locale_t>(nullptr)) {
            m_locale = locale;
            m_previous = uselocale(locale);
            m_inForce = true;
            return;
        }
    }
}

AnsiEncodingScope::~AnsiEncodingScope()
{
    if (!m_inForce)
        return;
    uselocale(static_cast<locale_t>(m_previous));
    freelocale(static_cast<locale_t>(m_locale));
}

#endif

} // namespace testsupport
