// Splits a byte stream as it arrives into whole frames and runs of other bytes, so a server's
// replies, whatever their split into blocks, can be shown frame by frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace protocol {

// A longer body is not believed: a hostile length must not make the reader hold memory without
// limit.
inline constexpr std::size_t kMaxTrustedBodyLength = std::size_t {64} * 1024;

struct StreamItem
{
    enum class Kind
    {
        Frame,
        Unrecognised
    };
    Kind kind = Kind::Frame;
    std::vector<std::uint8_t> bytes; // a whole frame (header, body, check) or a run of other bytes
};

// An item seen in place: its bytes stay where they were read (see FrameReader::FeedViews).
struct StreamView
{
    StreamItem::Kind kind = StreamItem::Kind::Frame;
    std::span<const std::uint8_t> bytes;
};

// Splits a byte stream into frames (F9 9F, 16-byte header, bodyLength body bytes, 4 check bytes)
// and runs of unrecognised bytes, whatever the split of the input. A bodyLength above the reader's
// limit (kMaxTrustedBodyLength unless its owner chooses another) is not trusted: those bytes go
// out as unrecognised and the reader looks for the next F9 9F. Bytes in == bytes out, in order.
//
// Unrecognised bytes go out as soon as they cannot start a frame, so a run may come out in more
// than one item when it arrives in pieces; only a trailing F9 is held back. Frames come out whole.
class FrameReader
{
public:
    FrameReader() = default;
    explicit FrameReader(std::size_t maxBodyLength) : maxBodyLength_(maxBodyLength) { }

    // Appends to out the items these bytes complete, in stream order.
    void Feed(const std::uint8_t *data, std::size_t size, std::vector<StreamItem> &out);
    // As Feed, without a copy of each item, for a reader of thousands of connections: each view
    // points into data or into the bytes this reader held back, and stays valid until the next
    // call on this reader. Bytes are held (and memory taken) only while an item is incomplete.
    void FeedViews(const std::uint8_t *data, std::size_t size, std::vector<StreamView> &out);
    // End of stream: anything held goes out as one unrecognised run.
    void Finish(std::vector<StreamItem> &out);
    // Bytes held for an item not yet complete.
    std::size_t Pending() const;
    // Headers so far whose bodyLength was over the limit, each counted once.
    std::uint64_t RefusedLengths() const { return refusedLengths_; }

private:
    // Forgets the held bytes the last FeedViews handed out, and the memory once none are left.
    void DropConsumed();

    std::vector<std::uint8_t> held_;
    std::size_t consumed_ = 0; // held bytes already handed out as views
    std::size_t maxBodyLength_ = kMaxTrustedBodyLength;
    std::uint64_t refusedLengths_ = 0;
};

} // namespace protocol
