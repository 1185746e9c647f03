#include "protocol/key_text.h"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/runtime/ansi_text.h"
#include "protocol/hex_text.h"
#include "protocol/md5.h"

namespace protocol {

KeyTextResult DeriveKeyText(std::u16string_view presharedKey)
{
    KeyTextResult result;
    if (presharedKey.empty())
        return result; // 32 zero bytes, not 32 '0' characters

    std::optional<std::string> exact = platform::ToAnsiExactly(presharedKey);
    if (!exact) {
        result.refusal = kKeyUnencodableText;
        return result;
    }
    std::string &ansi = *exact;
    ansi.resize(std::min(ansi.size(), ansi.find('\0'))); // the hash stops at the first zero byte
    if (ansi.size() > kMaxPresharedKeyBytes) {
        result.refusal = kKeyTooLongText;
        return result;
    }

    std::uint8_t digest[16];
    Md5Digest(digest, reinterpret_cast<const std::uint8_t *>(ansi.data()),
        static_cast<std::uint32_t>(ansi.size()));
    for (std::size_t i = 0; i < 16; ++i) {
        result.keyText[2 * i] = static_cast<std::uint8_t>(UpperHexDigit(digest[i] >> 4));
        result.keyText[2 * i + 1] = static_cast<std::uint8_t>(UpperHexDigit(digest[i]));
    }
    return result;
}

} // namespace protocol
