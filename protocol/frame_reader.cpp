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
    std::vector<StreamView> &out)
{
    out.push_back(StreamView {kind, std::span(bytes, size)});
}

// Emits the items that bytes[0..size) completes and returns how many bytes they took; the rest
// is the start of an item that needs more bytes. A header is refused (and counted) when its whole
// length is known, so it is counted once.
std::size_t SplitFrames(const std::uint8_t *bytes, std::size_t size, std::size_t maxBodyLength,
    std::uint64_t &refusedLengths, std::vector<StreamView> &out)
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
    std::vector<StreamView> views;
    FeedViews(data, size, views);
    for (const StreamView &view : views)
        out.push_back(StreamItem {view.kind, {view.bytes.begin(), view.bytes.end()}});
}

void FrameReader::FeedViews(
    const std::uint8_t *data, std::size_t size, std::vector<StreamView> &out)
{
    DropConsumed();
    if (size == 0)
        return;
    if (held_.empty()) {
        // The common case: split straight from the caller's block, keep only an unfinished tail.
        const std::size_t used = SplitFrames(data, size, maxBodyLength_, refusedLengths_, out);
        held_.assign(data + used, data + size);
        return;
    }
    // The views point into held_, so what they took is dropped at the next call, not now.
    held_.insert(held_.end(), data, data + size);
    consumed_ = SplitFrames(held_.data(), held_.size(), maxBodyLength_, refusedLengths_, out);
}

void FrameReader::DropConsumed()
{
    if (consumed_ == held_.size())
        held_ = {};
    else
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(consumed_));
    consumed_ = 0;
}

void FrameReader::Finish(std::vector<StreamItem> &out)
{
    DropConsumed();
    if (held_.empty())
        return;
    out.push_back(StreamItem {StreamItem::Kind::Unrecognised, std::move(held_)});
    held_.clear();
}

std::size_t FrameReader::Pending() const
{
    return held_.size() - consumed_;
}

} // namespace protocol
