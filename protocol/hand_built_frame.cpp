#include "protocol/hand_built_frame.h"

#include <algorithm>

#include "protocol/frame.h"
#include "protocol/hex_text.h"

namespace protocol {

namespace {

HandBuiltFrame Refuse(std::u16string_view text)
{
    HandBuiltFrame frame;
    frame.refusal = text;
    return frame;
}

// "%08X": eight upper-case digits, most significant first.
std::u16string Hex8(std::uint32_t value)
{
    std::u16string digits(8, u'0');
    for (int i = 7; i >= 0; --i, value >>= 4)
        digits[static_cast<std::size_t>(i)] = static_cast<char16_t>(UpperHexDigit(value));
    return digits;
}

} // namespace

std::u16string CheckCorrectedNotice(std::uint32_t typed, std::uint32_t computed)
{
    return u"错误校验出错，已自动将错误校验值" + Hex8(typed) + u"更改位" + Hex8(computed);
}

HandBuiltFrame CheckHandBuiltFrame(std::u16string_view frameText, const KeyTextSource &keyText)
{
    ParsedHex parsed = ParseHexPairs(frameText);
    if (parsed.tooLong)
        return Refuse(kTooLongText);
    std::vector<std::uint8_t> &bytes = parsed.bytes;
    if (bytes.size() < 2 || bytes[0] != 0xF9 || bytes[1] != 0x9F)
        return Refuse(kWrongFlagText);
    if (bytes.size() < kFrameHeaderSize + kFrameCheckSize)
        return Refuse(kTooShortText);

    const KeyTextResult key = keyText();
    if (!key.refusal.empty())
        return Refuse(key.refusal);

    // The check always covers exactly the bytes before the last four, whatever the header says.
    const std::size_t checkOffset = bytes.size() - kFrameCheckSize;
    const FrameCheckValue computed = FrameCheck(bytes.data(), checkOffset, key.keyText);
    FrameCheckValue typed;
    std::copy_n(
        bytes.begin() + static_cast<std::ptrdiff_t>(checkOffset), typed.size(), typed.begin());

    HandBuiltFrame frame;
    if (typed != computed) {
        frame.notice
            = CheckCorrectedNotice(CheckValueForDisplay(typed), CheckValueForDisplay(computed));
        std::copy(computed.begin(), computed.end(),
            bytes.begin() + static_cast<std::ptrdiff_t>(checkOffset));
    }
    frame.bytes = std::move(bytes);
    return frame;
}

} // namespace protocol
