#include "protocol/frame_reader.h"

#include <algorithm>

#include "protocol/frame.h"

namespace protocol {

namespace {

constexpr std::uint8_t kMagic0 = 0xF9;
constexpr std::uint8_t kMagic1 = 0x9F;
// Magic, type and bodyLength: enough to know how long the frame is.
constexpr std::size_t kLengthKnownAt = 8;

std::uint32_t Le32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
        | std::uint32_t(p[3]) << 24;
}

// Where the next frame could start at or after from: the next F9 9F, or a last byte F9 that the
// next block may complete; size when neither.
std::size_t NextPossibleStart(const std::uint8_t *bytes, std::size_t size, std::size_t from)
{
    for (std::size_t i = from; i < size; ++i) {
        const std::uint8_t *f9 = std::find(bytes + i, bytes + size, kMagic0);
        i = static_cast<std::size_t>(f9 - bytes);
        if (i + 1 == size || (i < size && bytes[i + 1] == kMagic1))
            return i;
    }
    return size;
}

void Emit(StreamItem::Kind kind, const std::uint8_t *bytes, std::size_t size,
    std::vector<StreamItem> &out)
{
    out.push_back(StreamItem {kind, std::vector<std::uint8_t>(bytes, bytes + size)});
}

// Emits the items that bytes[0..size) completes and returns how many bytes they took; the rest
// is the start of an item that needs more bytes. A header is refused (and counted) when its whole
// length is known, so it is counted once.
std::size_t SplitFrames(const std::uint8_t *bytes, std::size_t size, std::size_t maxBodyLength,
    std::uint64_t &refusedLengths, std::vector<StreamItem> &out)
{
    std::size_t pos = 0;
    while (pos < size) {
        const std::uint8_t *p = bytes + pos;
        const std::size_t left = size - pos;
        const bool startsFrame = p[0] == kMagic0 && (left == 1 || p[1] == kMagic1);
        if (startsFrame) {
            if (left < kLengthKnownAt)
                break;
            const std::uint32_t bodyLength = Le32(p + 4);
            if (bodyLength <= maxBodyLength) {
                const std::size_t total = kFrameHeaderSize + bodyLength + kFrameCheckSize;
                if (left < total)
                    break;
                Emit(StreamItem::Kind::Frame, p, total, out);
                pos += total;
                continue;
            }
            ++refusedLengths;
        }
        // Not a frame here (or one with an unbelievable length): everything up to the next place a
        // frame could start.
        const std::size_t next = NextPossibleStart(p, left, 1);
        Emit(StreamItem::Kind::Unrecognised, p, next, out);
        pos += next;
    }
    return pos;
}

} // namespace

void FrameReader::Feed(const std::uint8_t *data, std::size_t size, std::vector<StreamItem> &out)
{
    if (size == 0)
        return;
    if (held_.empty()) {
        // The common case: split straight from the caller's block, keep only an unfinished tail.
        const std::size_t used = SplitFrames(data, size, maxBodyLength_, refusedLengths_, out);
        held_.assign(data + used, data + size);
        return;
    }
    held_.insert(held_.end(), data, data + size);
    const std::size_t used
        = SplitFrames(held_.data(), held_.size(), maxBodyLength_, refusedLengths_, out);
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(used));
}

void FrameReader::Finish(std::vector<StreamItem> &out)
{
    if (held_.empty())
        return;
    out.push_back(StreamItem {StreamItem::Kind::Unrecognised, std::move(held_)});
    held_.clear();
}

std::size_t FrameReader::Pending() const
{
    return held_.size();
}

} // namespace protocol
