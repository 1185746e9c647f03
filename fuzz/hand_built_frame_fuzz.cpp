// Frame text and key through the custom-frame check. A frame that passes is 20 to 500 bytes,
// starts F9 9F and ends in the check recomputed here with OpenSSL; a refused one carries no bytes.
#include <cstring>

#include <openssl/evp.h>

#include "fuzz_check.h"
#include "fuzz_text.h"
#include "protocol/hand_built_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto texts = fuzz::TwoTextsFrom(data, size);
    const std::u16string &frameText = texts.first;
    const std::u16string &key = texts.second;
    protocol::KeyTextResult keyText;
    const protocol::HandBuiltFrame frame = protocol::CheckHandBuiltFrame(frameText, [&] {
        keyText = protocol::DeriveKeyText(key);
        return keyText;
    });
    if (!frame.refusal.empty()) {
        FUZZ_CHECK(frame.bytes.empty() && frame.notice.empty());
        return 0;
    }
    const auto &bytes = frame.bytes;
    FUZZ_CHECK(bytes.size() >= 20 && bytes.size() <= 500);
    FUZZ_CHECK(bytes[0] == 0xF9 && bytes[1] == 0x9F);

    std::vector<std::uint8_t> checked(bytes.begin(), bytes.end() - 4);
    checked.insert(checked.end(), keyText.keyText.begin(), keyText.keyText.end());
    unsigned char digest[16];
    unsigned digestSize = 0;
    EVP_Digest(checked.data(), checked.size(), digest, &digestSize, EVP_md5(), nullptr);
    FUZZ_CHECK(std::memcmp(digest, bytes.data() + bytes.size() - 4, 4) == 0);
    return 0;
}
