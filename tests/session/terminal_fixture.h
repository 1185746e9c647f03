// A terminal on its own io_context thread against a loopback server driven from the test thread,
// and an observer that records every event so tests can wait for one and read them in order.
#pragma once

#include <asio/io_context.hpp>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/frame.h"
#include "protocol/frame_decode.h"
#include "protocol/frame_reader.h"
#include "session/terminal.h"
#include "tests/support/loopback_server.h"

namespace sessiontest {

using namespace std::chrono_literals;
using testsupport::kWaitTimeout;

inline protocol::KeyText TestKey()
{
    return protocol::DeriveKeyText(u"secret").keyText;
}

struct Event
{
    std::string kind; // connected, sent, received, unrecognised, reply_timeout, disconnected,
                      // error, positions_done, stopped
    std::uint16_t msgType = 0;
    session::FrameOrigin origin = session::FrameOrigin::Login;
    bool checkOk = false;
    std::optional<session::Duration> duration {}; // rtt, waited, reconnect delay, retry delay
    std::uint64_t sequence = 0; // sent, reply_timeout: the frame's; received: the one answered
    std::uint16_t answeredType = 0; // received: the type of the frame answered
    bool late = false; // received: its frame had timed out
    session::ErrorKind error = session::ErrorKind::Connect;
    std::u16string refusal {};
    // disconnected: frames owed; dropped: frames already queued; offline_kept: positions held
    std::size_t unanswered = 0;
    bool byUs = false;
    bool writeTimedOut = false; // disconnected: a write did not complete in time
    // disconnected: ended by DropConnection; offline_kept: the oldest went to make room
    bool dropped = false;
    std::vector<std::uint8_t> bytes {};
    std::chrono::steady_clock::time_point due {}; // sent: a timed heartbeat's slot
};

class EventLog : public session::TerminalObserver
{
public:
    // Reacts on the terminal's thread after an event is recorded (e.g. to stop it).
    std::function<void(session::Terminal &, const Event &)> onEvent;

    void OnConnected(session::Terminal &t, const session::ConnectedEvent &) override
    {
        Add(t, {.kind = "connected"});
    }
    void OnSent(session::Terminal &t, const session::SentEvent &e) override
    {
        Add(t,
            {.kind = "sent",
                .msgType = e.msgType,
                .origin = e.origin,
                .sequence = e.sequence,
                .bytes = {e.bytes.begin(), e.bytes.end()},
                .due = e.due});
    }
    void OnReceived(session::Terminal &t, const session::ReceivedEvent &e) override
    {
        Event event {.kind = "received",
            .msgType = e.frame.header.msgType,
            .checkOk = e.frame.checkOk,
            .bytes = {e.bytes.begin(), e.bytes.end()}};
        if (e.answered) {
            event.origin = e.answered->origin;
            event.duration = e.answered->roundTrip;
            event.sequence = e.answered->sequence;
            event.answeredType = e.answered->msgType;
            event.late = e.answered->late;
        }
        Add(t, std::move(event));
    }
    void OnUnrecognised(session::Terminal &t, std::span<const std::uint8_t> bytes) override
    {
        Add(t, {.kind = "unrecognised", .bytes = {bytes.begin(), bytes.end()}});
    }
    void OnReplyTimeout(session::Terminal &t, const session::ReplyTimeoutEvent &e) override
    {
        Add(t,
            {.kind = "reply_timeout",
                .msgType = e.msgType,
                .origin = e.origin,
                .duration = e.waited,
                .sequence = e.sequence});
    }
    void OnDropped(session::Terminal &t, const session::DroppedEvent &e) override
    {
        Add(t,
            {.kind = "dropped", .msgType = e.msgType, .origin = e.origin, .unanswered = e.queued});
    }
    void OnDisconnected(session::Terminal &t, const session::DisconnectedEvent &e) override
    {
        Add(t,
            {.kind = "disconnected",
                .duration = e.reconnectIn,
                .unanswered = e.unanswered,
                .byUs = e.byUs,
                .writeTimedOut = e.writeTimedOut,
                .dropped = e.dropped});
    }
    void OnError(session::Terminal &t, const session::ErrorEvent &e) override
    {
        Add(t,
            {.kind = "error",
                .duration = e.retryIn,
                .error = e.kind,
                .refusal = std::u16string(e.refusal)});
    }
    void OnOfflineKept(session::Terminal &t, const session::OfflineKeptEvent &e) override
    {
        Add(t, {.kind = "offline_kept", .unanswered = e.held, .dropped = e.droppedOldest});
    }
    void OnPositionsDone(session::Terminal &t) override { Add(t, {.kind = "positions_done"}); }
    void OnStopped(session::Terminal &t) override { Add(t, {.kind = "stopped"}); }

    // Waits until count events of this kind were recorded; false on timeout.
    bool WaitFor(const std::string &kind, std::size_t count = 1)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kWaitTimeout, [&] { return CountLocked(kind) >= count; });
    }
    std::size_t Count(const std::string &kind) const
    {
        std::lock_guard lock(m_mutex);
        return CountLocked(kind);
    }
    std::vector<Event> Events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    std::vector<Event> Of(const std::string &kind) const
    {
        std::vector<Event> out;
        for (const auto &event : Events())
            if (event.kind == kind)
                out.push_back(event);
        return out;
    }
    // The kinds in order, without sent/received, e.g. "connected disconnected connected".
    std::string Kinds(std::initializer_list<std::string_view> only) const
    {
        std::string out;
        for (const auto &event : Events())
            for (const auto kind : only)
                if (event.kind == kind)
                    out += (out.empty() ? "" : " ") + event.kind;
        return out;
    }

private:
    void Add(session::Terminal &terminal, Event event)
    {
        {
            std::lock_guard lock(m_mutex);
            m_events.push_back(event);
        }
        m_changed.notify_all();
        if (onEvent)
            onEvent(terminal, event);
    }
    std::size_t CountLocked(const std::string &kind) const
    {
        return static_cast<std::size_t>(std::count_if(
            m_events.begin(), m_events.end(), [&](const Event &e) { return e.kind == kind; }));
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
};

// The frames a loopback peer received, split and decoded with the test key.
inline std::vector<protocol::DecodedFrame> FramesOf(
    const std::vector<std::uint8_t> &bytes, std::size_t *unrecognised = nullptr)
{
    protocol::FrameReader reader;
    std::vector<protocol::StreamItem> items;
    reader.Feed(bytes.data(), bytes.size(), items);
    reader.Finish(items);
    std::vector<protocol::DecodedFrame> frames;
    const auto key = TestKey();
    for (const auto &item : items) {
        auto frame = item.kind == protocol::StreamItem::Kind::Frame
            ? protocol::DecodeFrame(item.bytes.data(), item.bytes.size(), &key)
            : std::nullopt;
        if (frame)
            frames.push_back(std::move(*frame));
        else if (unrecognised)
            ++*unrecognised;
    }
    return frames;
}

// Reads until the peer has received at least count whole frames; false on timeout or close.
inline bool WaitForFrames(testsupport::LoopbackPeer &peer, std::size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + kWaitTimeout;
    while (FramesOf(peer.Received()).size() < count) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= 0ms || !peer.WaitForBytes(peer.Received().size() + 1, left))
            return false;
    }
    return true;
}

inline std::vector<std::uint16_t> TypesOf(const std::vector<protocol::DecodedFrame> &frames)
{
    std::vector<std::uint16_t> types;
    for (const auto &frame : frames)
        types.push_back(frame.header.msgType);
    return types;
}

// The reference server's answer: type | 0x80, the same param, the request's check as the body.
inline std::vector<std::uint8_t> ReplyTo(
    const protocol::DecodedFrame &request, const protocol::KeyText &key = TestKey())
{
    return protocol::BuildFrame(static_cast<std::uint16_t>(request.header.msgType | 0x80),
        request.header.param, request.check.data(), request.check.size(), key);
}

inline session::TerminalOptions BaseOptions(std::uint16_t port)
{
    session::TerminalOptions options;
    options.host = "127.0.0.1";
    options.port = port;
    options.imeiText = u"860000000000001";
    options.keyText = TestKey();
    options.connectTimeout = session::Seconds(5);
    options.replyTimeout = session::Duration::zero();
    return options;
}

// One terminal on an io_context run by a thread of its own; stopped and joined at the end.
class TerminalRun
{
public:
    TerminalRun(session::TerminalOptions options, EventLog &log)
        : m_terminal(session::Terminal::Create(m_io, std::move(options), log)), m_log(log)
    {
        m_terminal->Start();
        m_thread = std::thread([this] { m_io.run(); });
    }
    ~TerminalRun()
    {
        m_terminal->Stop();
        EXPECT_TRUE(m_log.WaitFor("stopped"));
        m_thread.join();
    }
    session::Terminal &Terminal() { return *m_terminal; }

private:
    asio::io_context m_io;
    std::shared_ptr<session::Terminal> m_terminal;
    EventLog &m_log;
    std::thread m_thread;
};

// A loopback server, an event log and at most one terminal run per test.
class TerminalTest : public ::testing::Test
{
protected:
    session::TerminalOptions Options() { return BaseOptions(server.Port()); }

    void Start(session::TerminalOptions options) { run.emplace(std::move(options), log); }

    // Starts the terminal and accepts its first connection; nullptr when none came.
    testsupport::LoopbackPeer *StartAndAccept(session::TerminalOptions options)
    {
        Start(std::move(options));
        peer = server.Accept();
        return peer.get();
    }

    testsupport::LoopbackServer server;
    EventLog log;
    std::unique_ptr<testsupport::LoopbackPeer> peer;
    std::optional<TerminalRun> run; // ends first, while the server is still there
};

} // namespace sessiontest
