#include "frame_client.h"

#include <array>
#include <functional>

#include <asio/connect.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

namespace servertest {

FrameClient::FrameClient() : m_socket(m_io)
{
    m_socket.open(asio::ip::tcp::v4());
}

FrameClient::FrameClient(std::uint16_t port) : FrameClient()
{
    Connect(port);
}

bool FrameClient::Connect(std::uint16_t port)
{
    std::error_code code;
    m_socket.connect({asio::ip::address_v4::loopback(), port}, code);
    m_connected = !code;
    // Each Send goes out as its own segment, as the split and slow-link tests need.
    if (m_connected)
        m_socket.set_option(asio::ip::tcp::no_delay(true), code);
    return m_connected;
}

void FrameClient::Send(const std::vector<std::uint8_t> &bytes)
{
    std::error_code code;
    asio::write(m_socket, asio::buffer(bytes), code);
}

std::optional<std::vector<std::uint8_t>> FrameClient::Read(
    std::size_t count, std::chrono::milliseconds wait)
{
    std::vector<std::uint8_t> bytes(count);
    std::error_code result = asio::error::timed_out;
    asio::async_read(
        m_socket, asio::buffer(bytes), [&](std::error_code code, std::size_t) { result = code; });
    m_io.restart();
    m_io.run_for(wait);
    if (result == asio::error::timed_out) {
        m_socket.cancel();
        m_io.restart();
        m_io.run();
        return std::nullopt;
    }
    if (result)
        return std::nullopt;
    return bytes;
}

bool FrameClient::WaitForClose(std::chrono::milliseconds wait)
{
    std::array<std::uint8_t, 512> sink {};
    std::error_code result = asio::error::timed_out;
    std::function<void(std::error_code, std::size_t)> onRead;
    onRead = [&](std::error_code code, std::size_t) {
        if (code) {
            result = code;
            return;
        }
        m_socket.async_read_some(asio::buffer(sink), onRead);
    };
    m_socket.async_read_some(asio::buffer(sink), onRead);
    m_io.restart();
    m_io.run_for(wait);
    if (result == asio::error::timed_out) {
        m_socket.cancel();
        m_io.restart();
        m_io.run();
        return false;
    }
    return result == asio::error::eof || result == asio::error::connection_reset;
}

void FrameClient::ShutdownSend()
{
    std::error_code ignored;
    m_socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
}

void FrameClient::Reset()
{
    std::error_code ignored;
    m_socket.set_option(asio::socket_base::linger(true, 0), ignored);
    m_socket.close(ignored);
}

void FrameClient::SetReceiveBuffer(int bytes)
{
    std::error_code ignored;
    m_socket.set_option(asio::socket_base::receive_buffer_size(bytes), ignored);
}

std::size_t FrameClient::SendUntilBlocked(
    const std::vector<std::uint8_t> &unit, std::size_t maxBytes, std::chrono::milliseconds quiet)
{
    // Many units per call, so the flood is not limited by system calls.
    std::vector<std::uint8_t> block;
    while (block.size() < 64 * 1024)
        block.insert(block.end(), unit.begin(), unit.end());
    m_socket.non_blocking(true);
    std::size_t sent = 0, offset = 0;
    while (sent < maxBytes) {
        std::error_code code;
        const std::size_t n
            = m_socket.write_some(asio::buffer(block.data() + offset, block.size() - offset), code);
        sent += n;
        offset = (offset + n) % block.size();
        if (code == asio::error::would_block) {
            std::error_code ready = asio::error::timed_out;
            m_socket.async_wait(
                asio::socket_base::wait_write, [&](std::error_code c) { ready = c; });
            m_io.restart();
            m_io.run_for(quiet);
            if (ready == asio::error::timed_out) {
                m_socket.cancel();
                m_io.restart();
                m_io.run();
                break;
            }
        } else if (code) {
            break;
        }
    }
    m_socket.non_blocking(false);
    return sent;
}

} // namespace servertest
