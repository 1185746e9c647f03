#include "platform/runtime/ansi_text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <climits>
#include <cwchar>
#endif

namespace platform {

#ifdef _WIN32

std::string ToAnsi(std::u16string_view text)
{
    if (text.empty())
        return {};
    const auto *wide = reinterpret_cast<const wchar_t *>(text.data());
    const int count = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(CP_ACP, 0, wide, count, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, count, out.data(), size, nullptr, nullptr);
    return out;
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

} // namespace

std::string ToAnsi(std::u16string_view text)
{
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
            continue;
        }
        // With a state of our own, wcrtomb touches nothing shared between threads.
        // NOLINTNEXTLINE(concurrency-mt-unsafe)
        const std::size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(codePoint), &state);
        if (n == static_cast<std::size_t>(-1)) {
            out += '?';
            state = std::mbstate_t {};
        } else {
            out.append(bytes, n);
        }
    }
    return out;
}

#endif

} // namespace platform
