/*
 * Reads an IMEI from an option's text and words the refusal for one that cannot be taken.
 */
#include "apps/invocation/imei_text.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "platform/runtime/utf8_text.h"
#include "protocol/terminal_messages.h"

namespace invocation {

std::optional<std::int64_t> ReadImei(std::string_view text)
{
    // from_chars alone would accept a minus sign.
    if (text.empty()
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t imei = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), imei);
    // A value past 64 bits sets error; "0" and "000" parse without one, so zero is turned away by
    // the last test.
    if (error != std::errc {} || end != text.data() + text.size() || imei <= 0)
        return std::nullopt;
    return imei;
}

std::string ImeiRefusal(std::string_view option)
{
    return std::string(option) + ": " + platform::Utf16ToUtf8(protocol::kEnterImeiText)
        + " (a whole number from 1 to " + std::to_string(std::numeric_limits<std::int64_t>::max())
        + ")";
}

} // namespace invocation
