// Any bytes shown as hex text read back as the same bytes, as long as they fit the typed-text
// buffer; beyond it the reading is refused, never cut.
#include <vector>

#include "fuzz_check.h"
#include "protocol/hex_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::u16string text;
    protocol::AppendHexDump(text, data, size);
    FUZZ_CHECK(text.size() == size * 3 + (size / 16) * 2);
    const protocol::ParsedHex parsed = protocol::ParseHexPairs(text);
    if (size * 2 > protocol::kMaxTypedHexChars) {
        FUZZ_CHECK(parsed.tooLong && parsed.bytes.empty());
        return 0;
    }
    FUZZ_CHECK(!parsed.tooLong);
    FUZZ_CHECK(parsed.bytes == std::vector<std::uint8_t>(data, data + size));
    return 0;
}
