// The streaming server's sockets and its sender thread.
#include "bench/ui/reply_streamer.h"

#include <algorithm>
#include <utility>

#include <asio.hpp>

namespace bench {

struct ReplyStreamer::Sockets
{
    asio::io_context context;
    asio::ip::tcp::acceptor acceptor {
        context, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
    asio::ip::tcp::socket connection {context};
};

ReplyStreamer::ReplyStreamer(std::vector<std::uint8_t> stream, int sendBuffer)
    : m_stream(std::move(stream)), m_sendBuffer(sendBuffer), m_sockets(std::make_unique<Sockets>())
{ }

ReplyStreamer::~ReplyStreamer()
{
    Stop();
}

std::uint16_t ReplyStreamer::Port() const
{
    return m_sockets->acceptor.local_endpoint().port();
}

bool ReplyStreamer::StartStreaming()
{
    // The window's connect has completed by now, so a non-blocking accept finds it or nothing.
    asio::error_code error;
    m_sockets->acceptor.non_blocking(true, error);
    m_sockets->acceptor.accept(m_sockets->connection, error);
    if (error)
        return false;
    if (m_sendBuffer > 0)
        m_sockets->connection.set_option(asio::socket_base::send_buffer_size(m_sendBuffer), error);
    m_sender = std::thread([this] {
        // Pieces no larger than a small send buffer, so a stop waits for little more than that.
        constexpr std::size_t kPiece = 16384;
        std::size_t offset = 0;
        asio::error_code sendError;
        while (!m_stop.load() && !sendError) {
            const std::size_t piece = std::min(kPiece, m_stream.size() - offset);
            asio::write(
                m_sockets->connection, asio::buffer(m_stream.data() + offset, piece), sendError);
            offset = (offset + piece) % m_stream.size();
        }
    });
    return true;
}

void ReplyStreamer::Stop()
{
    // The window keeps reading until it is destroyed, so the sender's last write ends; only then is
    // the connection touched from this thread.
    m_stop.store(true);
    if (m_sender.joinable())
        m_sender.join();
    asio::error_code error;
    if (m_sockets->connection.is_open()) {
        m_sockets->connection.set_option(asio::socket_base::linger(true, 0), error);
        m_sockets->connection.close(error);
    }
}

} // namespace bench
