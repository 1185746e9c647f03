#include "apps/server/server_connection.h"

#include <asio/post.hpp>
#include <asio/write.hpp>

#include "apps/server/reply_rule.h"
#include "protocol/frame_decode.h"
#include "session/read_scratch.h"

namespace refserver {

namespace {

// A read takes at most this much, so the frames of one read past the bound of replies owed are
// few, and one busy connection does not keep the others of its thread waiting long.
constexpr std::size_t kMostReadAtOnce = 4096;

} // namespace

ServerConnection::ServerConnection(Socket socket, const ServerConfig &config, ServerCounts &counts)
    : m_socket(std::move(socket)), m_timer(m_socket.get_executor()), m_config(config),
      m_counts(counts), m_keyText(&config.defaultKeyText), m_reader(config.maxBodyLength)
{ }

void ServerConnection::Start()
{
    asio::post(m_socket.get_executor(), [self = shared_from_this()] {
        std::error_code ignored;
        self->m_socket.set_option(asio::ip::tcp::no_delay(true), ignored);
        // Reads are tried only once the socket is readable, and must not block when a wake-up
        // finds nothing after all.
        self->m_socket.non_blocking(true, ignored);
        self->m_lastProgress = Clock::now();
        self->Read();
        self->ArmTimer();
    });
}

std::size_t ServerConnection::Owed() const
{
    return m_pendingReplies + m_inflightReplies + (m_delayed ? m_delayed->size() : 0);
}

void ServerConnection::Read()
{
    if (m_reading || m_closed || m_peerDone)
        return;
    if (Owed() >= m_config.maxOwedReplies) {
        // The client is not taking its replies: what it sends waits in the socket buffers, and
        // once those are full its sends wait too. A written reply calls Read() again.
        if (!m_readPaused)
            m_counts.readPauses.fetch_add(1, std::memory_order_relaxed);
        m_readPaused = true;
        return;
    }
    m_readPaused = false;
    m_reading = true;
    // Waiting for the socket to be readable holds no buffer: the bytes are read only once there
    // are some, into the thread's buffer.
    m_socket.async_wait(Socket::wait_read,
        [self = shared_from_this()](std::error_code code) { self->OnReadable(code); });
}

void ServerConnection::OnReadable(std::error_code code)
{
    m_reading = false;
    if (m_closed)
        return;
    session::ReadScratch &scratch = session::ThreadReadScratch();
    std::size_t size = 0;
    if (!code)
        size = m_socket.receive(asio::buffer(scratch.bytes.data(), kMostReadAtOnce), 0, code);
    if (code == asio::error::would_block || code == asio::error::try_again) {
        Read();
        return;
    }
    if (code == asio::error::eof) {
        m_peerDone = true;
        FinishIfDone();
        return;
    }
    if (code) {
        Close();
        return;
    }
    m_lastProgress = Clock::now();
    m_counts.bytesReceived.fetch_add(size, std::memory_order_relaxed);
    scratch.items.clear();
    const std::uint64_t refusedBefore = m_reader.RefusedLengths();
    m_reader.FeedViews(scratch.bytes.data(), size, scratch.items);
    if (const std::uint64_t refused = m_reader.RefusedLengths() - refusedBefore)
        m_counts.refusedLengths.fetch_add(refused, std::memory_order_relaxed);
    for (const protocol::StreamView &item : scratch.items) {
        if (m_dropping)
            break; // frames after the last one counted are never looked at
        if (item.kind == protocol::StreamItem::Kind::Frame)
            HandleFrame(item.bytes);
        else
            m_counts.unrecognisedBytes.fetch_add(item.bytes.size(), std::memory_order_relaxed);
    }
    m_counts.CountOwed(Owed());
    Write();
    ArmTimer();
    if (m_dropping)
        FinishIfDone();
    Read();
}

void ServerConnection::HandleFrame(std::span<const std::uint8_t> bytes)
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
        if (m_config.replyDelay.count() > 0) {
            if (!m_delayed)
                m_delayed = std::make_unique<std::deque<DelayedReply>>();
            m_delayed->push_back(
                {Clock::now() + m_config.replyDelay, MakeReply(*frame, *m_keyText)});
        } else {
            // Straight into the write buffer: no reply is a vector of its own.
            AppendReply(m_pending, *frame, *m_keyText);
            CountReply();
        }
    }
    if (m_config.dropAfterFrames != 0 && ++m_frames >= m_config.dropAfterFrames)
        m_dropping = true;
}

void ServerConnection::CountReply()
{
    m_counts.replies.fetch_add(1, std::memory_order_relaxed);
    ++m_pendingReplies;
}

void ServerConnection::Write()
{
    if (m_writing || m_pending.empty() || m_closed)
        return;
    m_writing = true;
    m_inflight.swap(m_pending);
    m_pending.clear();
    m_inflightReplies = m_pendingReplies;
    m_pendingReplies = 0;
    asio::async_write(m_socket, asio::buffer(m_inflight),
        [self = shared_from_this()](
            std::error_code code, std::size_t size) { self->OnWritten(code, size); });
}

void ServerConnection::OnWritten(std::error_code code, std::size_t size)
{
    m_writing = false;
    m_inflightReplies = 0;
    // One buffer is all an idle connection keeps: the written one takes the next replies.
    m_inflight.clear();
    if (m_pending.empty())
        m_pending.swap(m_inflight);
    m_counts.bytesSent.fetch_add(size, std::memory_order_relaxed);
    if (code) {
        Close();
        return;
    }
    m_lastProgress = Clock::now();
    Write();
    Read();
    FinishIfDone();
}

void ServerConnection::ArmTimer()
{
    if (m_closed)
        return;
    // While the server itself holds replies back, the client is waiting on it, not idle.
    Clock::time_point due = Clock::time_point::max();
    if (m_delayed && !m_delayed->empty())
        due = m_delayed->front().due;
    else if (m_config.idleTimeout.count() > 0)
        due = m_lastProgress + m_config.idleTimeout;
    if (due == Clock::time_point::max() || (m_timerArmed && m_timerDue <= due))
        return;
    // Setting the expiry cancels the wait under way; its handler sees operation_aborted.
    m_timerArmed = true;
    m_timerDue = due;
    m_timer.expires_at(due);
    m_timer.async_wait([self = shared_from_this()](std::error_code code) { self->OnTimer(code); });
}

void ServerConnection::OnTimer(std::error_code code)
{
    if (code || m_closed)
        return;
    m_timerArmed = false;
    const Clock::time_point now = Clock::now();
    while (m_delayed && !m_delayed->empty() && m_delayed->front().due <= now) {
        const std::vector<std::uint8_t> &frame = m_delayed->front().frame;
        m_pending.insert(m_pending.end(), frame.begin(), frame.end());
        CountReply();
        m_delayed->pop_front();
        m_lastProgress = now; // the client was waiting on us until now
    }
    // The idle deadline is not moved on each read; it is checked here, when it would have passed.
    if (m_config.idleTimeout.count() > 0 && (!m_delayed || m_delayed->empty())
        && now - m_lastProgress >= m_config.idleTimeout) {
        m_counts.idleCloses.fetch_add(1, std::memory_order_relaxed);
        Close();
        return;
    }
    Write();
    ArmTimer();
    FinishIfDone();
}

void ServerConnection::FinishIfDone()
{
    if (m_closed || m_writing || !m_pending.empty() || (m_delayed && !m_delayed->empty()))
        return;
    if (m_peerDone) {
        // Everything owed is out and the client sends nothing more: a plain close loses nothing.
        Close();
        return;
    }
    if (m_dropping && !m_endSent) {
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
    m_timer.cancel();
    m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    m_socket.close(ignored);
}

} // namespace refserver
