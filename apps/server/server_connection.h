// One accepted connection of the reference server, in the manner of Asio's own examples: the
// object holds its socket, read buffer, write queue and one timer, and keeps itself alive through
// the handlers it has pending. Everything runs on its io_context's thread.
//
// What one connection may hold is bounded: a body longer than the maximum is not awaited, reading
// stops while the replies owed reach their bound, and a connection that makes no progress either
// way for the idle timeout is closed.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include "apps/server/server_config.h"
#include "apps/server/server_counts.h"
#include "protocol/frame_reader.h"

namespace refserver {

class ServerConnection : public std::enable_shared_from_this<ServerConnection>
{
public:
    ServerConnection(
        asio::ip::tcp::socket socket, const ServerConfig &config, ServerCounts &counts);
    // Safe from any thread: the reading starts on the socket's own context.
    void Start();

private:
    using Clock = std::chrono::steady_clock;
    struct DelayedReply
    {
        Clock::time_point due;
        std::vector<std::uint8_t> frame;
    };

    void Read();
    void OnRead(std::error_code code, std::size_t size);
    void HandleFrame(const std::vector<std::uint8_t> &bytes);
    void SendReply(std::vector<std::uint8_t> frame);
    void Write();
    void OnWritten(std::error_code code, std::size_t size);
    std::size_t Owed() const;
    // The one timer waits for whichever comes first: the next late reply or the idle deadline.
    void ArmTimer();
    void OnTimer(std::error_code code);
    void FinishIfDone();
    void Close();

    asio::ip::tcp::socket m_socket;
    asio::steady_timer m_timer;
    const ServerConfig &m_config;
    ServerCounts &m_counts;
    const protocol::KeyText *m_keyText; // the default until a login names a listed terminal

    protocol::FrameReader m_reader;
    std::vector<protocol::StreamItem> m_items;
    std::array<std::uint8_t, 4096> m_readBuffer {};
    std::vector<std::uint8_t> m_pending; // replies waiting for the write under way
    std::vector<std::uint8_t> m_inflight; // being written
    std::uint32_t m_pendingReplies = 0, m_inflightReplies = 0;
    std::deque<DelayedReply> m_delayed; // due in order: every reply waits the same delay
    Clock::time_point m_lastProgress; // a byte read or a write taken, whichever was last
    Clock::time_point m_timerDue;
    std::uint64_t m_frames = 0;
    bool m_timerArmed = false;
    bool m_reading = false;
    bool m_readPaused = false; // owing the most replies allowed
    bool m_writing = false;
    bool m_loggedIn = false;
    bool m_peerDone = false; // the client sent its end: deliver what is owed, then close
    bool m_dropping = false; // --drop-after reached: closing once the replies are out
    bool m_endSent = false; // dropping, replies out: our side shut, reading until the client closes
    bool m_closed = false;
};

} // namespace refserver
