// Port text through the _wtoi reader: for ASCII text the C library's wcstol, clamped to 32 bits,
// is an independent reader with the same rules.
#include <climits>
#include <cwchar>
#include <string>

#include "fuzz_check.h"
#include "fuzz_text.h"
#include "platform/runtime/runtime_numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::u16string text = fuzz::TextFrom(data, size);
    const std::int32_t value = platform::Wtoi(text);
    std::wstring wide;
    for (const char16_t c : text) {
        if (c == 0 || c >= 0x80)
            return 0;
        wide += static_cast<wchar_t>(c);
    }
    long long expected = std::wcstoll(wide.c_str(), nullptr, 10);
    expected = expected > INT_MAX ? INT_MAX : expected < INT_MIN ? INT_MIN : expected;
    FUZZ_CHECK(value == expected);
    return 0;
}
