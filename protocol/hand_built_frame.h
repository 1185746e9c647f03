// Frames the operator types as hexadecimal text: checked for the F9 9F start and the 20-byte
// minimum, and their check value recomputed and corrected.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/key_text.h"

namespace protocol {

inline constexpr std::u16string_view kWrongFlagText = u"协议标志位不正确";
inline constexpr std::u16string_view kTooShortText = u"包长度出错，包头+错误校验至少需要20字节";
inline constexpr std::u16string_view kTooLongText = u"包长度出错，最多500字节（999个十六进制字符）";

struct HandBuiltFrame
{
    std::vector<std::uint8_t> bytes; // the frame to show and send, check already corrected
    std::u16string notice; // shown before the frame is used, when the check was wrong
    std::u16string refusal; // when not empty, nothing is shown or sent
};

// Supplies the key text once the frame has passed its checks (the window recomputes it from the
// current key at that moment); its refusal, if any, becomes the frame's refusal.
using KeyTextSource = std::function<KeyTextResult()>;

HandBuiltFrame CheckHandBuiltFrame(std::u16string_view frameText, const KeyTextSource &keyText);

// The notice for a corrected check: typed value first, computed value second, both as "%08X".
std::u16string CheckCorrectedNotice(std::uint32_t typed, std::uint32_t computed);

} // namespace protocol
