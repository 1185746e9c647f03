// One accepted connection of the reference server, in the manner of Asio's own examples: the
// object holds its socket, read buffer, write queue and reply timer, and keeps itself alive
// through the handlers it has pending. Everything runs on its io_context's thread.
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
    void ArmDelayTimer();
    void OnDelayTimer(std::error_code code);
    void CloseIfDone();
    void Close();

    asio::ip::tcp::socket m_socket;
    asio::steady_timer m_delayTimer;
    const ServerConfig &m_config;
    ServerCounts &m_counts;
    const protocol::KeyText *m_keyText; // the default until a login names a listed terminal

    protocol::FrameReader m_reader;
    std::vector<protocol::StreamItem> m_items;
    std::array<std::uint8_t, 4096> m_readBuffer {};
    std::vector<std::uint8_t> m_pending; // replies waiting for the write under way
    std::vector<std::uint8_t> m_inflight; // being written
    bool m_writing = false;
    std::deque<DelayedReply> m_delayed; // due in order: every reply waits the same delay
    bool m_timerArmed = false;
    std::uint64_t m_frames = 0;
    bool m_loggedIn = false;
    bool m_dropping = false; // --drop-after reached: closing once the replies are out
    bool m_endSent = false; // dropping, replies out: our side shut, reading until the client closes
    bool m_closed = false;
};

} // namespace refserver
