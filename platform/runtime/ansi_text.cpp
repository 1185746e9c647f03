#include "platform/runtime/ansi_text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <climits>
#include <cwchar>
#endif

namespace platform {

#ifdef _WIN32

namespace {

// usedDefault, when given, asks for an exact conversion: no best-fit look-alikes, and it is set
// when a character had to be replaced. On a UTF-8 code page the call takes neither the flag nor the
// report; there only a lone surrogate cannot be represented, and WC_ERR_INVALID_CHARS fails on it.
std::optional<std::string> Convert(std::u16string_view text, BOOL *usedDefault)
{
    if (text.empty())
        return std::string();
    const auto *wide = reinterpret_cast<const wchar_t *>(text.data());
    const int count = static_cast<int>(text.size());
    const bool utf8 = GetACP() == CP_UTF8;
    DWORD flags = 0;
    if (usedDefault != nullptr)
        flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL *report = utf8 ? nullptr : usedDefault;
    const int size = WideCharToMultiByte(CP_ACP, flags, wide, count, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return usedDefault != nullptr ? std::nullopt : std::optional<std::string>(std::string());
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, flags, wide, count, out.data(), size, nullptr, report);
    if (report != nullptr && *report)
        return std::nullopt;
    return out;
}

} // namespace

std::string ToAnsi(std::u16string_view text)
{
    return *Convert(text, nullptr);
}

std::optional<std::string> ToAnsiExactly(std::u16string_view text)
{
    BOOL usedDefault = FALSE;
    return Convert(text, &usedDefault);
}

#else

namespace {

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Converts text, putting '?' for every character the encoding cannot hold; exact tells whether
// there was none.
std::string Convert(std::u16string_view text, bool &exact)
{
    exact = true;
    std::string out;
    out.reserve(text.size());
    std::mbstate_t state {};
    char bytes[MB_LEN_MAX];
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t codePoint = text[i];
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
            out += '?'; // a lone surrogate names no character
            exact = false;
            continue;
        }
        // With a state of our own, wcrtomb touches nothing shared between threads.
        // NOLINTNEXTLINE(concurrency-mt-unsafe)
        const std::size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(codePoint), &state);
        if (n == static_cast<std::size_t>(-1)) {
            out += '?';
            exact = false;
            state = std::mbstate_t {};
        } else {
            out.append(bytes, n);
        }
    }
    return out;
}

} // namespace

std::string ToAnsi(std::u16string_view text)
{
    bool exact = true;
    return Convert(text, exact);
}

std::optional<std::string> ToAnsiExactly(std::u16string_view text)
{
    bool exact = true;
    std::string out = Convert(text, exact);
    if (!exact)
        return std::nullopt;
    return out;
}

#endif

} // namespace platform
