// The frame reader against streams whose items are known, cut at every place: the items (with
// neighbouring unrecognised pieces joined) never depend on how the bytes arrived.
#include "protocol/frame_reader.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "protocol/frame.h"
#include "protocol/terminal_messages.h"
#include "test_util.h"

namespace {

using protocol::FrameReader;
using protocol::StreamItem;
using testutil::Bytes;
using testutil::Concat;
using testutil::HexBytes;
using Kind = StreamItem::Kind;

struct Item
{
    Kind kind;
    Bytes bytes;
    bool operator==(const Item &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Item &item)
{
    return os << (item.kind == Kind::Frame ? "frame " : "other ")
              << testutil::HexString(item.bytes.data(), item.bytes.size());
}

Bytes Frame(const protocol::TerminalMessage &m)
{
    protocol::KeyText key {};
    key.fill('K');
    return protocol::BuildFrame(m, key);
}

const Bytes kLogin = Frame(protocol::MakeLogin(u"868120123456789"));
const Bytes kHeartbeat = Frame(protocol::MakeHeartbeat());

Bytes WithWrongCheck(Bytes frame)
{
    frame.back() ^= 0x55;
    return frame;
}

// Header of a frame of the given type and claimed body length.
Bytes Header(std::uint32_t bodyLength)
{
    Bytes h = HexBytes("F9 9F 81 00");
    for (int i = 0; i < 4; ++i)
        h.push_back(static_cast<std::uint8_t>(bodyLength >> (8 * i)));
    h.resize(protocol::kFrameHeaderSize, 0);
    return h;
}

// Items as a person would read them: pieces of one unrecognised run joined.
std::vector<Item> Joined(const std::vector<StreamItem> &items)
{
    std::vector<Item> out;
    for (const StreamItem &s : items) {
        if (s.kind == Kind::Unrecognised && !out.empty() && out.back().kind == Kind::Unrecognised)
            out.back().bytes.insert(out.back().bytes.end(), s.bytes.begin(), s.bytes.end());
        else
            out.push_back({s.kind, s.bytes});
    }
    return out;
}

// How the pieces are read: copied items, or views taken in place and read before the next piece
// comes, from a block that is then overwritten, as a connection's shared read buffer would be.
enum class Feeding
{
    Copies,
    Views
};

std::vector<Item> ReadInPieces(
    const Bytes &stream, const std::vector<std::size_t> &cuts, Feeding feeding = Feeding::Copies)
{
    FrameReader reader;
    std::vector<StreamItem> items;
    std::vector<protocol::StreamView> views;
    const auto feed = [&](std::size_t from, std::size_t to) {
        if (feeding == Feeding::Copies)
            return reader.Feed(stream.data() + from, to - from, items);
        Bytes block(stream.begin() + static_cast<std::ptrdiff_t>(from),
            stream.begin() + static_cast<std::ptrdiff_t>(to));
        views.clear();
        reader.FeedViews(block.data(), block.size(), views);
        for (const protocol::StreamView &view : views)
            items.push_back({view.kind, {view.bytes.begin(), view.bytes.end()}});
        std::fill(block.begin(), block.end(), 0xEE);
    };
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        feed(from, cut);
        from = cut;
    }
    feed(from, stream.size());
    reader.Finish(items);
    EXPECT_EQ(reader.Pending(), 0u);
    for (const StreamItem &s : items)
        EXPECT_FALSE(s.bytes.empty());
    return Joined(items);
}

struct StreamCase
{
    const char *name;
    Bytes stream;
    std::vector<Item> items;
};

std::vector<StreamCase> StreamCases()
{
    const Bytes garbage = HexBytes("00 F9 01 9F F9");
    const Bytes huge = Header(protocol::kMaxTrustedBodyLength + 1);
    const Bytes hugeWithTail = Concat(huge, HexBytes("AA BB"));
    // A length that lies within bounds swallows the start of the next frame; the rest of that
    // frame is then unrecognised.
    const Bytes lying = Concat(Header(4), Bytes(kLogin.begin(), kLogin.begin() + 8));
    const Bytes loginRest(kLogin.begin() + 8, kLogin.end());
    const Bytes wrong = WithWrongCheck(kHeartbeat);
    return {
        {"two frames", Concat(kLogin, kHeartbeat),
            {{Kind::Frame, kLogin}, {Kind::Frame, kHeartbeat}}},
        {"garbage before", Concat(garbage, Concat(kLogin, kHeartbeat)),
            {{Kind::Unrecognised, garbage}, {Kind::Frame, kLogin}, {Kind::Frame, kHeartbeat}}},
        {"garbage between", Concat(kLogin, Concat(garbage, kHeartbeat)),
            {{Kind::Frame, kLogin}, {Kind::Unrecognised, garbage}, {Kind::Frame, kHeartbeat}}},
        {"garbage after, ending in F9", Concat(Concat(kLogin, kHeartbeat), garbage),
            {{Kind::Frame, kLogin}, {Kind::Frame, kHeartbeat}, {Kind::Unrecognised, garbage}}},
        {"a frame cut short at the end",
            Concat(kLogin, Bytes(kHeartbeat.begin(), kHeartbeat.end() - 1)),
            {{Kind::Frame, kLogin},
                {Kind::Unrecognised, Bytes(kHeartbeat.begin(), kHeartbeat.end() - 1)}}},
        {"wrong check is still a frame", Concat(kLogin, wrong),
            {{Kind::Frame, kLogin}, {Kind::Frame, wrong}}},
        {"huge length", Concat(hugeWithTail, kHeartbeat),
            {{Kind::Unrecognised, hugeWithTail}, {Kind::Frame, kHeartbeat}}},
        {"lying length", Concat(lying, Concat(loginRest, kHeartbeat)),
            {{Kind::Frame, lying}, {Kind::Unrecognised, loginRest}, {Kind::Frame, kHeartbeat}}},
        {"only garbage", garbage, {{Kind::Unrecognised, garbage}}},
    };
}

TEST(FrameReader, YieldsTheSameItemsForEverySplitIntoThreePieces)
{
    for (const Feeding feeding : {Feeding::Copies, Feeding::Views}) {
        for (const StreamCase &c : StreamCases()) {
            SCOPED_TRACE(std::string(c.name) + (feeding == Feeding::Views ? ", views" : ""));
            const std::size_t n = c.stream.size();
            for (std::size_t a = 0; a <= n; ++a) {
                for (std::size_t b = a; b <= n; ++b) {
                    const std::vector<Item> items = ReadInPieces(c.stream, {a, b}, feeding);
                    if (items != c.items) {
                        ADD_FAILURE() << "cut at " << a << " and " << b;
                        EXPECT_EQ(items, c.items);
                        return;
                    }
                }
            }
        }
    }
}

TEST(FrameReader, YieldsTheSameItemsOneByteAtATime)
{
    for (const Feeding feeding : {Feeding::Copies, Feeding::Views}) {
        for (const StreamCase &c : StreamCases()) {
            SCOPED_TRACE(std::string(c.name) + (feeding == Feeding::Views ? ", views" : ""));
            std::vector<std::size_t> cuts;
            for (std::size_t i = 1; i < c.stream.size(); ++i)
                cuts.push_back(i);
            EXPECT_EQ(ReadInPieces(c.stream, cuts, feeding), c.items);
        }
    }
}

TEST(FrameReader, YieldsAFrameAsSoonAsItsLastByteArrives)
{
    FrameReader reader;
    std::vector<StreamItem> items;
    reader.Feed(kLogin.data(), kLogin.size() - 1, items);
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(reader.Pending(), kLogin.size() - 1);
    reader.Feed(&kLogin.back(), 1, items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].bytes, kLogin);
    EXPECT_EQ(reader.Pending(), 0u);
}

TEST(FrameReader, PassesOnUnrecognisedBytesWithoutWaitingForMore)
{
    // A server whose replies are not frames is shown as it answers, not at the next frame.
    FrameReader reader;
    std::vector<StreamItem> items;
    const Bytes text = HexBytes("4F 4B 0D 0A");
    reader.Feed(text.data(), text.size(), items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, Kind::Unrecognised);
    EXPECT_EQ(reader.Pending(), 0u);
}

TEST(FrameReader, HoldsNoMoreThanOneTrustedFrameWhateverTheLengthSays)
{
    const std::size_t bound = protocol::kMaxTrustedBodyLength + 20;
    const Bytes lengths[] = {Header(0xFFFFFFFF), Header(protocol::kMaxTrustedBodyLength + 1),
        Header(protocol::kMaxTrustedBodyLength)};
    for (const Bytes &header : lengths) {
        FrameReader reader;
        std::vector<StreamItem> items;
        reader.Feed(header.data(), header.size(), items);
        const Bytes filler(4096, 0x00);
        for (int i = 0; i < 64; ++i) {
            reader.Feed(filler.data(), filler.size(), items);
            ASSERT_LE(reader.Pending(), bound);
            items.clear();
        }
    }
}

TEST(FrameReader, TakesABodyOfExactlyTheTrustedLength)
{
    Bytes frame = Header(protocol::kMaxTrustedBodyLength);
    frame.resize(frame.size() + protocol::kMaxTrustedBodyLength + protocol::kFrameCheckSize, 0x5A);
    EXPECT_EQ(ReadInPieces(Concat(frame, kHeartbeat), {1, 9, 30000}),
        (std::vector<Item> {{Kind::Frame, frame}, {Kind::Frame, kHeartbeat}}));
}

// An owner's own limit: a body of exactly the limit is a frame, one byte more is refused and
// counted once however the header arrives, and the frame after it still comes out whole.
TEST(FrameReader, RefusesAndCountsOnceALengthOverTheOwnersLimit)
{
    constexpr std::size_t kLimit = 100;
    Bytes taken = Header(kLimit);
    taken.resize(taken.size() + kLimit + protocol::kFrameCheckSize, 0x5A);
    struct Case
    {
        const char *name;
        Bytes stream;
        std::uint64_t refused;
        std::size_t frames;
    };
    const Case cases[] = {
        {"body of the limit", Concat(taken, kHeartbeat), 0, 2},
        {"one byte over", Concat(Header(kLimit + 1), kHeartbeat), 1, 1},
        {"all ones", Concat(Header(0xFFFFFFFF), kHeartbeat), 1, 1},
        {"two lies", Concat(Header(kLimit + 1), Concat(Header(0xFFFFFFFF), kHeartbeat)), 2, 1},
    };
    for (const Case &c : cases) {
        for (const std::size_t piece : {std::size_t {1}, std::size_t {7}, c.stream.size()}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            FrameReader reader(kLimit);
            std::vector<StreamItem> items;
            for (std::size_t at = 0; at < c.stream.size(); at += piece)
                reader.Feed(c.stream.data() + at, std::min(piece, c.stream.size() - at), items);
            EXPECT_EQ(reader.RefusedLengths(), c.refused);
            const auto frames = std::count_if(items.begin(), items.end(),
                [](const StreamItem &item) { return item.kind == Kind::Frame; });
            EXPECT_EQ(static_cast<std::size_t>(frames), c.frames);
            ASSERT_FALSE(items.empty());
            EXPECT_EQ(items.back().bytes, kHeartbeat);
        }
    }
}

} // namespace
