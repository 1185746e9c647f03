#include "apps/invocation/system_text.h"

#include "platform/runtime/utf8_text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cwchar>
#endif

namespace invocation {

#ifdef _WIN32

std::string LocaleTextToUtf8(std::string_view text)
{
    if (text.empty())
        return {};
    const int count = static_cast<int>(text.size());
    // Without MB_ERR_INVALID_CHARS a byte the code page lacks becomes U+FFFD, as elsewhere.
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), count, nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), count, wide.data(), size);
    return platform::Utf16ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t *>(wide.data()), wide.size()));
}

#else

std::string LocaleTextToUtf8(std::string_view text)
{
    std::u16string wide;
    std::mbstate_t state {};
    std::size_t i = 0;
    while (i < text.size()) {
        wchar_t c = 0;
        // With a state of our own, mbrtowc touches nothing shared between threads.
        // NOLINTNEXTLINE(concurrency-mt-unsafe)
        const std::size_t used = std::mbrtowc(&c, text.data() + i, text.size() - i, &state);
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
            // Not a character here, or cut short at the end: one replacement for the byte.
            wide.push_back(u'\uFFFD');
            state = {};
            ++i;
            continue;
        }
        const auto code = static_cast<char32_t>(c);
        if (code >= 0x10000) {
            wide.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            wide.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            wide.push_back(static_cast<char16_t>(code));
        }
        i += used == 0 ? 1 : used; // 0: a zero byte, which is one byte long
    }
    return platform::Utf16ToUtf8(wide);
}

#endif

std::string SystemErrorText(const std::error_code &code)
{
    return LocaleTextToUtf8(code.message());
}

} // namespace invocation
