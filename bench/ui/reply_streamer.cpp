#include "bench/ui/reply_streamer.h"

#include <vector>

#include <asio.hpp>

namespace bench {

struct ReplyStreamer::Sockets
{
    asio::io_context context;
    asio::ip::tcp::acceptor acceptor {
        context, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
    asio::ip::tcp::socket connection {context};
};

ReplyStreamer::ReplyStreamer() : m_sockets(std::make_unique<Sockets>()) { }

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
    m_sender = std::thread([this] {
        const std::vector<std::uint8_t> chunk(4000, 0x5A);
        asio::error_code sendError;
        while (!m_stop.load() && !sendError)
            asio::write(m_sockets->connection, asio::buffer(chunk), sendError);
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
