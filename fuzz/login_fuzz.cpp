// IMEI text through the login message. For ASCII text the C library's wcstoll is an independent
// reader with the same rules (white space, sign, digits, clamping); the body carries its value.
#include <cwchar>
#include <string>

#include "fuzz_check.h"
#include "fuzz_text.h"
#include "protocol/terminal_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::u16string text = fuzz::TextFrom(data, size);
    const protocol::TerminalMessage login = protocol::MakeLogin(text);

    bool ascii = true;
    std::wstring wide;
    for (const char16_t c : text) {
        ascii = ascii && c > 0 && c < 0x80;
        wide += static_cast<wchar_t>(c);
    }
    if (!login.refusal.empty()) {
        FUZZ_CHECK(login.body.empty());
        if (ascii)
            FUZZ_CHECK(std::wcstoll(wide.c_str(), nullptr, 10) == 0);
        return 0;
    }
    FUZZ_CHECK(login.body.size() == 24);
    std::uint64_t stored = 0;
    for (int i = 7; i >= 0; --i)
        stored = stored << 8 | login.body[static_cast<std::size_t>(i)];
    for (std::size_t i = 8; i < 24; ++i)
        FUZZ_CHECK(login.body[i] == 0);
    FUZZ_CHECK(stored != 0);
    if (ascii)
        FUZZ_CHECK(static_cast<long long>(stored) == std::wcstoll(wide.c_str(), nullptr, 10));
    return 0;
}
