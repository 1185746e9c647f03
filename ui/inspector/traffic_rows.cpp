/*
 * Turns raw traffic into display rows. Sent bytes are decoded as one frame and, if whole, noted as
 * a request; received bytes pass through the stream reader, and each item it yields becomes a row
 * that may be matched to such a request. The reader and the matcher hold state for one connection,
 * so Connected has to come before the traffic of a new one.
 */
#include "ui/inspector/traffic_rows.h"

#include "protocol/frame.h"
#include "protocol/frame_decode.h"
#include "protocol/terminal_messages.h"

namespace inspector {

TrafficRow MakeRow(net::TrafficClock::time_point at, RowDirection direction,
    std::vector<std::uint8_t> bytes, const protocol::KeyText *keyText)
{
    TrafficRow row;
    row.at = at;
    row.direction = direction;
    const std::optional<protocol::DecodedFrame> decoded
        = protocol::DecodeFrame(bytes.data(), bytes.size(), keyText);
    row.frame = decoded.has_value();
    if (decoded) {
        row.msgType = decoded->header.msgType;
        row.param = decoded->header.param;
        // When the check was not verified the default NotVerified stands, so it is not shown as
        // wrong.
        if (decoded->checkVerified)
            row.check = decoded->checkOk ? RowCheck::Right : RowCheck::Wrong;
        row.expectedCheck = protocol::CheckValueForDisplay(decoded->expectedCheck);
    }
    // Moved only after the decode, which reads the same buffer.
    row.bytes = std::move(bytes);
    return row;
}

void RowMaker::Connected()
{
    // The login count is not reset here, so it runs on across connections.
    m_reader = {};
    m_replies.Clear();
}

void RowMaker::Sent(net::TrafficClock::time_point at, std::span<const std::uint8_t> bytes,
    const protocol::KeyText *keyText, std::vector<TrafficRow> &out)
{
    // A frame sent short, or typed with a length that is not its own, shows as other bytes.
    out.push_back(MakeRow(at, RowDirection::Sent, {bytes.begin(), bytes.end()}, keyText));
    if (!out.back().frame)
        return;
    if (const auto request = ReplyMatcher::RequestOf(bytes, at))
        m_replies.Owe(*request);
}

void RowMaker::Received(net::TrafficClock::time_point at, std::span<const std::uint8_t> bytes,
    const protocol::KeyText *keyText, std::vector<TrafficRow> &out)
{
    // The list is a member reused by each call; left uncleared, the last call's items would give
    // rows again.
    m_items.clear();
    m_reader.Feed(bytes.data(), bytes.size(), m_items);
    AddItems(at, keyText, out);
}

void RowMaker::Disconnected(net::TrafficClock::time_point at, std::vector<TrafficRow> &out)
{
    m_items.clear();
    m_reader.Finish(m_items);
    AddItems(at, nullptr, out);
}

void RowMaker::AddItems(net::TrafficClock::time_point at, const protocol::KeyText *keyText,
    std::vector<TrafficRow> &out)
{
    for (protocol::StreamItem &item : m_items) {
        TrafficRow row;
        if (item.kind == protocol::StreamItem::Kind::Frame) {
            row = MakeRow(at, RowDirection::Received, std::move(item.bytes), keyText);
        } else {
            row.at = at;
            row.direction = RowDirection::Received;
            row.frame = false;
            row.bytes = std::move(item.bytes);
        }
        // Tests the row and not item.kind, because MakeRow decodes the bytes again and has the
        // last word on whether they are a frame.
        if (row.frame) {
            // What lies between header and check. The subtraction is unsigned, so it relies on the
            // row.frame test above.
            const std::span<const std::uint8_t> body(row.bytes.data() + protocol::kFrameHeaderSize,
                row.bytes.size() - protocol::kFrameHeaderSize - protocol::kFrameCheckSize);
            if (const auto answer = m_replies.Match(row.msgType, body, at)) {
                row.requestAt = answer->request.sentAt;
                row.roundTrip
                    = std::chrono::duration_cast<std::chrono::microseconds>(answer->roundTrip);
                if (answer->request.msgType == protocol::MSG_LOGIN)
                    ++m_loginsAnswered;
            }
        }
        out.push_back(std::move(row));
    }
}

} // namespace inspector
