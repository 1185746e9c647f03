// One connection to the server under test, driven step by step: each call sends, or waits for
// replies or for a close until a deadline, and then returns. A scenario is judged by what the
// server did after each of its steps, so it reads best as the plain sequence of those steps; the
// event loop runs only inside a call, on the caller's thread, and no call waits without a bound.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include "apps/probe/probe_frames.h"
#include "protocol/frame_decode.h"
#include "protocol/frame_reader.h"
#include "session/reply_matcher.h"
#include "session/terminal_basics.h"

namespace probe {

using Clock = std::chrono::steady_clock;
using session::Duration;

struct LinkSetup
{
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;
    protocol::KeyText key {};
    Duration connectTimeout = session::Seconds(5);
    // How long a write may wait for the server to take bytes before the link is given up.
    Duration writeTimeout = session::Seconds(5);
};

struct LinkReply
{
    protocol::DecodedFrame frame; // checked with the key
    std::optional<std::uint64_t> answers; // the sequence of the frame it answers, by the one rule
    session::MatchedBy by = session::MatchedBy::Oldest;
    Duration roundTrip {};
};

class Link
{
public:
    // Connects within setup.connectTimeout; null with the reason in error otherwise.
    static std::unique_ptr<Link> Open(const LinkSetup &setup, std::error_code &error);
    Link(const Link &) = delete;
    Link &operator=(const Link &) = delete;
    ~Link();

    // Each Send* returns false when the connection is gone or the server stopped taking bytes.
    // A frame (whole, paced or split) is owed a reply; raw bytes are not.
    bool Send(const Bytes &frame);
    bool SendRaw(std::span<const std::uint8_t> bytes);
    // All frames in one write, as a terminal uploading after an outage sends them.
    bool SendBurst(const std::vector<Bytes> &frames);
    // One byte, then a pause, then the next: a slow link.
    bool SendPaced(const Bytes &frame, Duration perByte);
    // The first `offset` bytes, a pause, then the rest.
    bool SendSplit(const Bytes &frame, std::size_t offset, Duration pause);

    // Waits until `total` replies have arrived on this link, the server closes, or wait passes.
    // True when they have arrived.
    bool AwaitReplies(std::size_t total, Duration wait);
    // Waits for the server to end the connection; how long it took from now, none when it did not
    // within wait.
    std::optional<Duration> AwaitClose(Duration wait);
    // Takes in whatever has arrived, without waiting.
    void Poll();

    void ShutdownSend();
    // Ends the connection with a reset instead of a FIN.
    void Reset();

    const std::vector<LinkReply> &Replies() const { return m_replies; }
    // Drops the replies kept so far: a fuzzing run reads millions and judges none of them.
    void ForgetReplies() { m_replies.clear(); }
    std::size_t Sent() const { return m_sent; } // frames owed a reply, so far
    bool Closed() const { return m_closed; }
    bool ClosedByUs() const { return m_closedByUs; }
    std::error_code CloseReason() const { return m_closeReason; }
    std::uint64_t UnrecognisedBytes() const { return m_unrecognised; }
    // The sequences the frames were owed under, in the order they were sent.
    const std::vector<std::uint64_t> &Sequences() const { return m_sequences; }
    // Our end's address, and the server's, for a capture of what was sent.
    asio::ip::tcp::endpoint LocalEndpoint() const { return m_local; }
    asio::ip::tcp::endpoint RemoteEndpoint() const { return m_remote; }

private:
    explicit Link(const LinkSetup &setup);
    bool Connect(std::error_code &error);
    bool Write(std::span<const std::uint8_t> bytes);
    void Owe(const Bytes &frame);
    void StartRead();
    void Take(std::size_t size);
    void MarkClosed(std::error_code reason);
    template <class Done> bool RunUntil(Done done, Clock::time_point deadline);

    LinkSetup m_setup;
    asio::io_context m_io;
    asio::ip::tcp::socket m_socket;
    asio::ip::tcp::endpoint m_local, m_remote;
    std::array<std::uint8_t, 16384> m_buffer {};
    bool m_reading = false;
    bool m_closed = false;
    bool m_closedByUs = false;
    std::error_code m_closeReason;
    protocol::FrameReader m_reader;
    std::vector<protocol::StreamItem> m_items;
    session::ReplyMatcher m_matcher {Duration::zero()};
    std::vector<LinkReply> m_replies;
    std::vector<std::uint64_t> m_sequences;
    std::size_t m_sent = 0;
    std::uint64_t m_unrecognised = 0;
};

// Text for a connection's end as a person reads it: "closed by the server", "reset"...
std::string DescribeClose(const Link &link);

} // namespace probe
