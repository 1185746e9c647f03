// The terminal's traffic on one connection: the write queue (batched, whole frames only), the read
// loop through the frame reader, replies found by the reply rule and their deadlines, and the
// heartbeat and position timers.
#include <asio/write.hpp>

#include "protocol/frame.h"
#include "protocol/little_endian.h"
#include "protocol/terminal_messages.h"
#include "session/read_scratch.h"
#include "session/terminal.h"

namespace session {

bool Terminal::CanSend() const
{
    return m_state == State::Connected && !m_draining && !m_stopping;
}

void Terminal::SendHeartbeat()
{
    if (CanSend())
        QueueFrame(m_heartbeatFrame, protocol::MSG_HEARTBEAT, 0, FrameOrigin::Heartbeat);
}

void Terminal::QueueFrame(std::span<const std::uint8_t> frame, std::uint16_t msgType,
    std::uint32_t param, FrameOrigin origin, SteadyClock::time_point due)
{
    if (!CanSend())
        return;
    if (m_writing && m_pending.Frames().size() >= m_options.maxQueuedFrames)
        return m_observer.OnDropped(*this, {msgType, param, origin, m_pending.Frames().size()});
    m_pending.Append(frame, msgType, param, origin, due);
    ++m_framesQueued;
    if (!m_writing)
        StartWrite();
    if (m_options.frameLimit != 0 && m_framesQueued >= m_options.frameLimit)
        BeginDrain();
}

void Terminal::QueueHandBuilt(const std::vector<std::uint8_t> &frame, FrameOrigin origin)
{
    // A hand-built frame's length field may disagree with its size, which the decoder refuses;
    // its header's type and parameter still label its events (it has at least 20 bytes).
    const auto msgType = protocol::LoadLittleEndian<std::uint16_t>(frame.data() + 2);
    const auto param = protocol::LoadLittleEndian<std::uint32_t>(frame.data() + 12);
    QueueFrame(frame, msgType, param, origin);
}

void Terminal::StartWrite()
{
    m_inflight.Clear();
    std::swap(m_pending, m_inflight);
    m_writing = true;
    // Owed from before the bytes go out: a reply can arrive before the write's handler runs.
    m_inflightSentAt = SteadyClock::now();
    for (auto &frame : m_inflight.Frames()) {
        const auto request = ReplyMatcher::RequestOf(
            m_inflight.BytesOf(frame), m_inflightSentAt, static_cast<std::uint64_t>(frame.origin));
        frame.sequence = request ? m_replies.Owe(*request) : 0;
    }
    ArmReplyTimer();
    if (m_link) {
        const auto at = m_link->pacer.ReleaseAt(m_inflight.Bytes().size(), m_inflightSentAt);
        if (at > m_inflightSentAt) {
            m_link->waiting = true;
            return SetDeadline(LinkDeadline, at);
        }
    }
    WriteInflight();
}

void Terminal::WriteInflight()
{
    const auto bytes = m_inflight.Bytes();
    asio::async_write(m_socket, asio::buffer(bytes.data(), bytes.size()),
        [self = shared_from_this(), generation = m_generation](
            std::error_code code, std::size_t) { self->OnWritten(generation, code); });
    if (m_options.writeTimeout > Duration::zero())
        SetDeadline(WriteDeadline, SteadyClock::now() + m_options.writeTimeout);
}

void Terminal::OnWritten(unsigned generation, std::error_code code)
{
    if (generation != m_generation)
        return;
    ClearDeadline(WriteDeadline);
    if (code)
        return CloseConnection(code, false);
    // Still marked as writing while the observer hears of the frames, so a frame it queues waits
    // in the pending batch instead of replacing the one being reported.
    for (const auto &frame : m_inflight.Frames()) {
        m_observer.OnSent(*this,
            {m_inflight.BytesOf(frame), frame.msgType, frame.param, frame.origin, frame.sequence,
                m_inflightSentAt, frame.due});
        if (generation != m_generation)
            return;
    }
    m_writing = false;
    if (m_stopping)
        return CloseConnection({}, true);
    if (!m_pending.Empty())
        return StartWrite();
    // One batch's memory is all an idle terminal keeps: the written one takes the next frames.
    m_inflight.Clear();
    std::swap(m_pending, m_inflight);
    MaybeEndDrain();
}

void Terminal::StartRead()
{
    // Waiting for the socket to be readable holds no buffer: the bytes are read only once there
    // are some, into the thread's buffer.
    m_socket.async_wait(Socket::wait_read,
        [self = shared_from_this(), generation = m_generation](
            std::error_code code) { self->OnReadable(generation, code); });
}

void Terminal::OnReadable(unsigned generation, std::error_code code)
{
    if (generation != m_generation)
        return;
    ReadScratch &scratch = ThreadReadScratch();
    std::size_t size = 0;
    if (!code)
        size = m_socket.receive(asio::buffer(scratch.bytes), 0, code);
    if (code == asio::error::would_block || code == asio::error::try_again)
        return StartRead();
    if (code)
        return CloseConnection(code, false);
    scratch.items.clear();
    m_reader.FeedViews(scratch.bytes.data(), size, scratch.items);
    for (const auto &item : scratch.items) {
        HandleItem(item);
        if (generation != m_generation)
            return;
    }
    MaybeEndDrain();
    if (generation == m_generation)
        StartRead();
}

void Terminal::HandleItem(const protocol::StreamView &item)
{
    const auto decoded = item.kind == protocol::StreamItem::Kind::Frame
        ? protocol::DecodeFrame(item.bytes.data(), item.bytes.size(), &m_options.keyText)
        : std::nullopt;
    if (!decoded)
        return m_observer.OnUnrecognised(*this, item.bytes);
    ReceivedEvent event {item.bytes, *decoded, {}};
    const auto body = item.bytes.subspan(protocol::kFrameHeaderSize, decoded->header.bodyLength);
    if (const auto answer = m_replies.Match(decoded->header.msgType, body, SteadyClock::now())) {
        const auto &request = answer->request;
        // A server that accepts and closes at once has not served us: only an answered login
        // brings the reconnect delay back to its first step.
        if (request.msgType == protocol::MSG_LOGIN)
            m_backoff.Reset();
        event.answered = AnsweredRequest {request.sequence, request.msgType, request.param,
            static_cast<FrameOrigin>(request.tag), request.sentAt, answer->roundTrip, answer->late,
            answer->by};
    }
    m_observer.OnReceived(*this, event);
}

void Terminal::ArmReplyTimer()
{
    // One deadline at a time, the next one; a reply does not move it, the timer finds the next
    // deadline when it wakes.
    if (m_deadlines[ReplyDeadline] != SteadyClock::time_point::max())
        return;
    if (const auto deadline = m_replies.NextDeadline())
        SetDeadline(ReplyDeadline, *deadline);
}

void Terminal::OnReplyDeadline()
{
    const unsigned generation = m_generation;
    const auto now = SteadyClock::now();
    m_timedOut.clear();
    m_replies.Expire(now, m_timedOut);
    for (const auto &owed : m_timedOut) {
        m_observer.OnReplyTimeout(*this,
            {owed.msgType, owed.param, static_cast<FrameOrigin>(owed.tag), now - owed.sentAt,
                owed.sequence});
        if (generation != m_generation)
            return;
    }
    ArmReplyTimer();
    MaybeEndDrain();
}

void Terminal::OnHeartbeatDue(SteadyClock::time_point due)
{
    if (!CanSend())
        return;
    QueueFrame(m_heartbeatFrame, protocol::MSG_HEARTBEAT, 0, FrameOrigin::Heartbeat, due);
    if (!CanSend())
        return;
    // Heartbeats keep to their own schedule, each due one interval after the last was due, not
    // after it went out: a loop that fell behind sends the ones it owes at once, so a fleet offers
    // the rate it was asked for. After a stall longer than one interval the schedule moves on to
    // its latest slot instead of sending a burst of what the stall held back.
    const auto every = *m_options.heartbeatEvery;
    auto next = due + every;
    const auto now = SteadyClock::now();
    if (now - next > every)
        next += (now - next) / every * every;
    SetDeadline(HeartbeatDeadline, next);
}

void Terminal::SendNextPosition()
{
    const auto step = m_options.positions->Next();
    if (!step) {
        m_positionsDone = true;
        return m_observer.OnPositionsDone(*this);
    }
    std::array<char16_t, 64> text;
    const auto position = protocol::MakePosition(
        protocol::LonLatText(step->longitude, step->latitude, text), m_options.clock);
    if (!position.refusal.empty()) {
        const unsigned generation = m_generation;
        m_observer.OnError(*this, {ErrorKind::Position, {}, position.refusal, {}});
        if (generation != m_generation)
            return;
    } else if (CanSend()) {
        const auto frame = protocol::BuildFrame(position, m_options.keyText);
        QueueFrame(frame, position.msgType, position.param, FrameOrigin::Position);
    } else if (KeepsPositionsOffline()) {
        KeepOffline(protocol::BuildFrame(position, m_options.keyText));
    }
    if (!CanSend() && !KeepsPositionsOffline())
        return;
    ArmPositionTimer(
        step->secondsUntilNext ? Seconds(*step->secondsUntilNext) : *m_options.positionEvery);
}

void Terminal::ArmPositionTimer(Duration after)
{
    // A deadline set on a connection serves that connection only (its end clears it); one set
    // while the link is down serves until the next connection.
    SetDeadline(PositionDeadline, SteadyClock::now() + after);
}

bool Terminal::KeepsPositionsOffline() const
{
    return m_options.offlinePositions > 0 && m_connections > 0 && !m_stopping
        && (m_state == State::Waiting || m_state == State::Connecting);
}

void Terminal::KeepOffline(std::vector<std::uint8_t> frame)
{
    if (!m_offline)
        m_offline = std::make_unique<OfflinePositions>(m_options.offlinePositions);
    const bool dropped = m_offline->Keep(std::move(frame));
    m_observer.OnOfflineKept(*this, {m_offline->Size(), dropped});
}

void Terminal::CancelTrafficTimers()
{
    ClearDeadline(HeartbeatDeadline);
    ClearDeadline(PositionDeadline);
    ClearDeadline(ReplyDeadline);
    ClearDeadline(WriteDeadline);
    ClearDeadline(LinkDeadline);
    if (m_link)
        m_link->waiting = false;
}

} // namespace session
