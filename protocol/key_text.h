// The key text: 32 bytes derived from the pre-shared key that make up the secret part of every
// frame check.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace protocol {

using KeyText = std::array<std::uint8_t, 32>;

// The most bytes of the key's ANSI form that take part in the key text.
inline constexpr std::size_t kMaxPresharedKeyBytes = 99;

inline constexpr std::u16string_view kKeyTooLongText = u"预共享密钥过长，最多99字节";
inline constexpr std::u16string_view kKeyUnencodableText = u"预共享密钥含有当前编码无法表示的字符";

struct KeyTextResult
{
    KeyText keyText {}; // valid when refusal is empty
    std::u16string_view refusal; // kKeyUnencodableText, kKeyTooLongText, or empty
};

// An empty key gives 32 zero bytes. Otherwise the key is converted to the thread's ANSI code page,
// cut at its first zero byte, and its MD5 written as 32 upper-case hex digits. A key with a
// character the code page cannot represent is refused (as '?' it would make "密钥" and "中文" the
// same key), and so is one whose ANSI form is longer than kMaxPresharedKeyBytes: cutting it would
// make every check wrong.
KeyTextResult DeriveKeyText(std::u16string_view presharedKey);

} // namespace protocol
