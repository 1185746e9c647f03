// The inspector's rows: what the window sent and received, one row per frame, with its check
// verified against the key text in use when it passed, and the time a reply took. Received bytes
// are split into frames per connection, however the receives cut them; bytes that are no frame get
// a row of their own.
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
    // A received frame: the time since the last frame sent on its connection.
    std::optional<std::chrono::microseconds> roundTrip;
    std::vector<std::uint8_t> bytes;
};

// Rows from the traffic of the window's connections, one connection after another.
class RowMaker
{
public:
    // A new connection: received bytes start a new stream and no frame has been sent on it yet.
    void Connected();
    // One frame as the socket took it: one row. keyText is nullptr when there is none to use.
    void Sent(net::TrafficClock::time_point at, std::span<const std::uint8_t> bytes,
        const protocol::KeyText *keyText, std::vector<TrafficRow> &out);
    // One receive: a row for each frame or run of other bytes it completes.
    void Received(net::TrafficClock::time_point at, std::span<const std::uint8_t> bytes,
        const protocol::KeyText *keyText, std::vector<TrafficRow> &out);
    // The end of the connection: bytes held for an incomplete frame get their row.
    void Disconnected(net::TrafficClock::time_point at, std::vector<TrafficRow> &out);

private:
    void AddItems(net::TrafficClock::time_point at, const protocol::KeyText *keyText,
        std::vector<TrafficRow> &out);

    protocol::FrameReader m_reader;
    std::vector<protocol::StreamItem> m_items;
    std::optional<net::TrafficClock::time_point> m_lastSent;
};

// The row of one stretch of bytes: a frame when they decode as one, otherwise other bytes.
TrafficRow MakeRow(net::TrafficClock::time_point at, RowDirection direction,
    std::vector<std::uint8_t> bytes, const protocol::KeyText *keyText);

} // namespace inspector
