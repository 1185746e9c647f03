#include "protocol/frame.h"

#include <algorithm>

#include "protocol/little_endian.h"
#include "protocol/md5.h"

namespace protocol {

FrameCheckValue FrameCheck(const std::uint8_t *bytes, std::size_t m, const KeyText &keyText)
{
    std::vector<std::uint8_t> scratch(m + keyText.size());
    std::copy_n(bytes, m, scratch.begin());
    std::copy(keyText.begin(), keyText.end(), scratch.begin() + static_cast<std::ptrdiff_t>(m));
    std::uint8_t digest[16];
    Md5Digest(digest, scratch.data(), static_cast<std::uint32_t>(scratch.size()));
    FrameCheckValue check;
    std::copy_n(digest, check.size(), check.begin());
    return check;
}

std::vector<std::uint8_t> BuildFrame(std::uint16_t msgType, std::uint32_t param,
    const std::uint8_t *body, std::size_t n, const KeyText &keyText)
{
    std::vector<std::uint8_t> frame;
    AppendFrame(frame, msgType, param, body, n, keyText);
    return frame;
}

void AppendFrame(std::vector<std::uint8_t> &out, std::uint16_t msgType, std::uint32_t param,
    const std::uint8_t *body, std::size_t n, const KeyText &keyText)
{
    const FrameHeader header {FRAME_MAGIC, msgType, static_cast<std::uint32_t>(n), 0, param};
    const std::size_t at = out.size();
    out.resize(at + kFrameHeaderSize + n + kFrameCheckSize);
    std::uint8_t *p = StoreLittleEndian(out.data() + at, header.magic);
    p = StoreLittleEndian(p, header.msgType);
    p = StoreLittleEndian(p, header.bodyLength);
    p = StoreLittleEndian(p, header.reserved);
    p = StoreLittleEndian(p, header.param);
    std::copy_n(body, n, p);
    const FrameCheckValue check = FrameCheck(out.data() + at, kFrameHeaderSize + n, keyText);
    std::copy(check.begin(), check.end(), p + n);
}

std::uint32_t CheckValueForDisplay(const FrameCheckValue &check)
{
    return std::uint32_t(check[0]) << 24 | std::uint32_t(check[1]) << 16
        | std::uint32_t(check[2]) << 8 | std::uint32_t(check[3]);
}

} // namespace protocol
