// One accepted connection of the reference server, in the manner of Asio's own examples: the
// object holds its socket, write queue and one timer, and keeps itself alive through the handlers
// it has pending. Everything runs on its io_context's thread. A server of a hundred thousand
// terminals keeps little per connection: it reads when the socket is readable, into its thread's
// buffer, and keeps only an unfinished frame of what it read.
//
// What one connection may hold is bounded: a body longer than the maximum is not awaited, reading
// stops while the replies owed reach their bound, and a connection that makes no progress either
// way for the idle timeout is closed.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include <asio/basic_waitable_timer.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include "apps/server/server_config.h"
#include "apps/server/server_counts.h"
#include "protocol/frame_reader.h"

namespace refserver {

class ServerConnection : public std::enable_shared_from_this<ServerConnection>
{
public:
    // The io_context's own executor, not a type-erased one: a pointer where the other is 56
    // bytes, in every object and every pending handler.
    using Executor = asio::io_context::executor_type;
    using Socket = asio::basic_stream_socket<asio::ip::tcp, Executor>;

    ServerConnection(Socket socket, const ServerConfig &config, ServerCounts &counts);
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
    void OnReadable(std::error_code code);
    void HandleFrame(std::span<const std::uint8_t> bytes);
    void CountReply();
    void Write();
    void OnWritten(std::error_code code, std::size_t size);
    std::size_t Owed() const;
    // The one timer waits for whichever comes first: the next late reply or the idle deadline.
    void ArmTimer();
    void OnTimer(std::error_code code);
    void FinishIfDone();
    void Close();

    Socket m_socket;
    asio::basic_waitable_timer<Clock, asio::wait_traits<Clock>, Executor> m_timer;
    const ServerConfig &m_config;
    ServerCounts &m_counts;
    const protocol::KeyText *m_keyText; // the default until a login names a listed terminal

    protocol::FrameReader m_reader; // holds an unfinished frame, nothing else
    std::vector<std::uint8_t> m_pending; // replies waiting for the write under way
    std::vector<std::uint8_t> m_inflight; // being written
    std::uint32_t m_pendingReplies = 0, m_inflightReplies = 0;
    // Due in order: every reply waits the same delay. Made only when replies are delayed: an
    // empty deque already holds half a kilobyte.
    std::unique_ptr<std::deque<DelayedReply>> m_delayed;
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
