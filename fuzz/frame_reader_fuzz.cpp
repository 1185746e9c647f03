// Any byte stream through the frame reader, cut into pieces chosen by the input: every byte comes
// out once, in order, as frames and unrecognised runs; every frame decodes; the reader never holds
// more than one trusted frame; and the items do not depend on how the stream was cut.
#include <algorithm>

#include "fuzz_check.h"
#include "protocol/frame_decode.h"
#include "protocol/frame_reader.h"

namespace {

using protocol::StreamItem;

// Neighbouring unrecognised pieces joined, since how a run is cut depends on the feeds.
std::vector<StreamItem> Joined(const std::vector<StreamItem> &items)
{
    std::vector<StreamItem> out;
    for (const StreamItem &s : items) {
        FUZZ_CHECK(!s.bytes.empty());
        if (s.kind == StreamItem::Kind::Unrecognised && !out.empty()
            && out.back().kind == StreamItem::Kind::Unrecognised)
            out.back().bytes.insert(out.back().bytes.end(), s.bytes.begin(), s.bytes.end());
        else
            out.push_back(s);
    }
    return out;
}

bool SameItems(const std::vector<StreamItem> &a, const std::vector<StreamItem> &b)
{
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const StreamItem &x, const StreamItem &y) {
            return x.kind == y.kind && x.bytes == y.bytes;
        });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the cuts; the rest is the stream.
    const unsigned cutSeed = data[0];
    const std::uint8_t *stream = data + 1;
    const std::size_t streamSize = size - 1;

    protocol::FrameReader pieces;
    std::vector<StreamItem> items;
    std::size_t at = 0;
    for (unsigned i = 0; at < streamSize; ++i) {
        const std::size_t piece
            = std::min<std::size_t>(streamSize - at, 1 + (cutSeed * (i + 7)) % 41);
        pieces.Feed(stream + at, piece, items);
        at += piece;
        FUZZ_CHECK(pieces.Pending() <= protocol::kMaxTrustedBodyLength + 20);
    }
    pieces.Finish(items);
    FUZZ_CHECK(pieces.Pending() == 0);

    std::vector<std::uint8_t> out;
    const protocol::KeyText key {};
    for (const StreamItem &item : items) {
        out.insert(out.end(), item.bytes.begin(), item.bytes.end());
        if (item.kind == StreamItem::Kind::Frame) {
            const auto decoded = protocol::DecodeFrame(item.bytes.data(), item.bytes.size(), &key);
            FUZZ_CHECK(decoded.has_value());
            FUZZ_CHECK(decoded->header.bodyLength <= protocol::kMaxTrustedBodyLength);
        }
    }
    FUZZ_CHECK(std::equal(out.begin(), out.end(), stream, stream + streamSize));

    protocol::FrameReader whole;
    std::vector<StreamItem> wholeItems;
    whole.Feed(stream, streamSize, wholeItems);
    whole.Finish(wholeItems);
    FUZZ_CHECK(SameItems(Joined(items), Joined(wholeItems)));
    return 0;
}
