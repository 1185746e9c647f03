// Host text through the reader that prepares it for the lookup (the lookup itself is left out: it
// could leave the machine). What is looked up is exactly the text's ANSI form, never cut, never
// longer than 127 bytes and never with a zero byte inside; anything else is refused.
#include <string>

#include "fuzz_check.h"
#include "fuzz_text.h"
#include "net/server_connection.h"
#include "platform/runtime/ansi_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::u16string text = fuzz::TextFrom(data, size);
    const std::optional<std::string> host = net::HostForLookup(text);
    const std::string ansi = platform::ToAnsi(text);
    const bool acceptable = ansi.size() <= 127 && ansi.find('\0') == std::string::npos;
    FUZZ_CHECK(host.has_value() == acceptable);
    if (host)
        FUZZ_CHECK(*host == ansi);
    return 0;
}
