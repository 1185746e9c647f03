#include "apps/server/server_connection.h"

#include <asio/post.hpp>
#include <asio/write.hpp>

#include "apps/server/reply_rule.h"
#include "protocol/frame_decode.h"

namespace refserver {

ServerConnection::ServerConnection(
    asio::ip::tcp::socket socket, const ServerConfig &config, ServerCounts &counts)
    : m_socket(std::move(socket)), m_delayTimer(m_socket.get_executor()), m_config(config),
      m_counts(counts), m_keyText(&config.defaultKeyText)
{ }

void ServerConnection::Start()
{
    asio::post(m_socket.get_executor(), [self = shared_from_this()] {
        std::error_code ignored;
        self->m_socket.set_option(asio::ip::tcp::no_delay(true), ignored);
        self->Read();
    });
}

void ServerConnection::Read()
{
    m_socket.async_read_some(asio::buffer(m_readBuffer),
        [self = shared_from_this()](
            std::error_code code, std::size_t size) { self->OnRead(code, size); });
}

void ServerConnection::OnRead(std::error_code code, std::size_t size)
{
    if (code || m_closed) {
        Close();
        return;
    }
    m_counts.bytesReceived.fetch_add(size, std::memory_order_relaxed);
    m_items.clear();
    m_reader.Feed(m_readBuffer.data(), size, m_items);
    for (const protocol::StreamItem &item : m_items) {
        if (m_dropping)
            break; // frames after the last one counted are never looked at
        if (item.kind == protocol::StreamItem::Kind::Frame)
            HandleFrame(item.bytes);
        else
            m_counts.unrecognisedBytes.fetch_add(item.bytes.size(), std::memory_order_relaxed);
    }
    Write();
    if (m_dropping)
        CloseIfDone();
    Read();
}

void ServerConnection::HandleFrame(const std::vector<std::uint8_t> &bytes)
{
    const std::optional<protocol::DecodedFrame> frame
        = protocol::DecodeFrame(bytes.data(), bytes.size(), nullptr);
    if (!frame) {
        m_counts.unrecognisedBytes.fetch_add(bytes.size(), std::memory_order_relaxed);
        return;
    }
    m_counts.frames.fetch_add(1, std::memory_order_relaxed);
    if (frame->login) {
        // From here on this connection is that terminal: its own key checks and signs.
        const auto listed = m_config.keysByImei.find(frame->login->imei);
        m_keyText
            = listed != m_config.keysByImei.end() ? &listed->second : &m_config.defaultKeyText;
        m_counts.CountLogin(frame->login->imei);
        m_loggedIn = true;
    } else if (!m_loggedIn) {
        m_counts.framesBeforeLogin.fetch_add(1, std::memory_order_relaxed);
    }
    if (!CheckMatches(bytes, *m_keyText))
        m_counts.wrongChecks.fetch_add(1, std::memory_order_relaxed);

    if (m_config.reply) {
        std::vector<std::uint8_t> reply = MakeReply(*frame, *m_keyText);
        if (m_config.replyDelay.count() > 0) {
            m_delayed.push_back({Clock::now() + m_config.replyDelay, std::move(reply)});
            ArmDelayTimer();
        } else {
            SendReply(std::move(reply));
        }
    }
    if (m_config.dropAfterFrames != 0 && ++m_frames >= m_config.dropAfterFrames)
        m_dropping = true;
}

void ServerConnection::SendReply(std::vector<std::uint8_t> frame)
{
    m_counts.replies.fetch_add(1, std::memory_order_relaxed);
    m_pending.insert(m_pending.end(), frame.begin(), frame.end());
}

void ServerConnection::Write()
{
    if (m_writing || m_pending.empty() || m_closed)
        return;
    m_writing = true;
    m_inflight.swap(m_pending);
    m_pending.clear();
    asio::async_write(m_socket, asio::buffer(m_inflight),
        [self = shared_from_this()](
            std::error_code code, std::size_t size) { self->OnWritten(code, size); });
}

void ServerConnection::OnWritten(std::error_code code, std::size_t size)
{
    m_writing = false;
    m_counts.bytesSent.fetch_add(size, std::memory_order_relaxed);
    if (code) {
        Close();
        return;
    }
    Write();
    CloseIfDone();
}

void ServerConnection::ArmDelayTimer()
{
    if (m_timerArmed || m_delayed.empty() || m_closed)
        return;
    m_timerArmed = true;
    m_delayTimer.expires_at(m_delayed.front().due);
    m_delayTimer.async_wait(
        [self = shared_from_this()](std::error_code code) { self->OnDelayTimer(code); });
}

void ServerConnection::OnDelayTimer(std::error_code code)
{
    m_timerArmed = false;
    if (code || m_closed)
        return;
    const Clock::time_point now = Clock::now();
    while (!m_delayed.empty() && m_delayed.front().due <= now) {
        SendReply(std::move(m_delayed.front().frame));
        m_delayed.pop_front();
    }
    Write();
    ArmDelayTimer();
    CloseIfDone();
}

void ServerConnection::CloseIfDone()
{
    if (m_dropping && !m_writing && m_pending.empty() && m_delayed.empty() && !m_closed
        && !m_endSent) {
        m_counts.drops.fetch_add(1, std::memory_order_relaxed);
        // The client hears the end of the stream and closes, which ends the read under way.
        // Closing here instead would reset the connection whenever the client's next frame had
        // already come in unread.
        m_endSent = true;
        std::error_code ignored;
        m_socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    }
}

void ServerConnection::Close()
{
    if (m_closed)
        return;
    m_closed = true;
    std::error_code ignored;
    m_delayTimer.cancel();
    m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    m_socket.close(ignored);
}

} // namespace refserver
