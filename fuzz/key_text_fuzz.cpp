// Any key text: empty gives 32 zero bytes; a key with a character the encoding cannot represent is
// refused, and so is one whose ANSI form (up to its first zero byte) is over 99 bytes; any other
// gives the upper-case hex of OpenSSL's MD5 of those bytes.
#include <cstdio>
#include <optional>
#include <string>

#include <openssl/evp.h>

#include "fuzz_check.h"
#include "fuzz_text.h"
#include "platform/runtime/ansi_text.h"
#include "protocol/key_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::u16string key = fuzz::TextFrom(data, size);
    const protocol::KeyTextResult result = protocol::DeriveKeyText(key);
    if (key.empty()) {
        FUZZ_CHECK(result.refusal.empty() && result.keyText == protocol::KeyText {});
        return 0;
    }
    const std::optional<std::string> ansi = platform::ToAnsiExactly(key);
    if (!ansi) {
        FUZZ_CHECK(result.refusal == protocol::kKeyUnencodableText);
        return 0;
    }
    const std::string hashed = ansi->substr(0, ansi->find('\0'));
    if (hashed.size() > 99) {
        FUZZ_CHECK(!result.refusal.empty());
        return 0;
    }
    FUZZ_CHECK(result.refusal.empty());
    unsigned char digest[16];
    unsigned digestSize = 0;
    EVP_Digest(hashed.data(), hashed.size(), digest, &digestSize, EVP_md5(), nullptr);
    char expected[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(expected + 2 * i, 3, "%02X", digest[i]);
    FUZZ_CHECK(std::string(result.keyText.begin(), result.keyText.end()) == expected);
    return 0;
}
