// The inspector's rows: what the window sent and received, one row per frame, with its check
// verified against the key text in use when it passed, and for a reply the request it answers and
// the time it took. Received bytes are split into frames per connection, however the receives cut
// them; bytes that are no frame get a row of their own. Which request a reply answers is the tools'
// one rule (session/reply_matcher.h), so the window's round trips read as theirs do.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "net/traffic_observer.h"
#include "protocol/frame_reader.h"
#include "protocol/key_text.h"
#include "session/reply_matcher.h"

namespace inspector {

enum class RowDirection
{
    Sent,
    Received
};

enum class RowCheck
{
    NotVerified, // no usable key text
    Right,
    Wrong
};

struct TrafficRow
{
    net::TrafficClock::time_point at;
    RowDirection direction = RowDirection::Sent;
    bool frame = true; // false: bytes that are no frame
    std::uint16_t msgType = 0; // frames only
    std::uint32_t param = 0;
    RowCheck check = RowCheck::NotVerified;
    std::uint32_t expectedCheck = 0; // as the operator reads it; for a wrong check
    // A received frame that answers a frame sent on its connection: when that request went out (the
    // time its own row shows), and the time from then to this reply.
    std::optional<net::TrafficClock::time_point> requestAt;
    std::optional<std::chrono::microseconds> roundTrip;
    std::vector<std::uint8_t> bytes;
};

// Rows from the traffic of the window's connections, one connection after another.
class RowMaker
{
public:
    // A new connection: received bytes start a new stream and no request is owed a reply on it.
    void Connected();
    // One frame as the socket took it: one row. A whole frame is then owed a reply; bytes that are
    // no frame are not. keyText is nullptr when there is none to use.
    void Sent(net::TrafficClock::time_point at, std::span<const std::uint8_t> bytes,
        const protocol::KeyText *keyText, std::vector<TrafficRow> &out);
    // One receive: a row for each frame or run of other bytes it completes; a frame is paired with
    // the request it answers, if one is owed.
    void Received(net::TrafficClock::time_point at, std::span<const std::uint8_t> bytes,
        const protocol::KeyText *keyText, std::vector<TrafficRow> &out);
    // The end of the connection: bytes held for an incomplete frame get their row.
    void Disconnected(net::TrafficClock::time_point at, std::vector<TrafficRow> &out);

    // Replies so far that answered a login, by the reply rule: how the window knows the server has
    // served it, and not only accepted the connection.
    std::uint64_t LoginsAnswered() const { return m_loginsAnswered; }

private:
    void AddItems(net::TrafficClock::time_point at, const protocol::KeyText *keyText,
        std::vector<TrafficRow> &out);

    using ReplyMatcher = session::BasicReplyMatcher<net::TrafficClock>;

    protocol::FrameReader m_reader;
    std::vector<protocol::StreamItem> m_items;
    // The window waits for no reply: a request stays owed until answered or the connection ends,
    // the oldest forgotten past the matcher's bound.
    ReplyMatcher m_replies {ReplyMatcher::Duration::zero()};
    std::uint64_t m_loginsAnswered = 0;
};

// The row of one stretch of bytes: a frame when they decode as one, otherwise other bytes.
TrafficRow MakeRow(net::TrafficClock::time_point at, RowDirection direction,
    std::vector<std::uint8_t> bytes, const protocol::KeyText *keyText);

} // namespace inspector
