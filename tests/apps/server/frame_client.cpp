#include "frame_client.h"

#include <array>

#include <asio/connect.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

namespace servertest {

FrameClient::FrameClient(std::uint16_t port) : m_socket(m_io)
{
    std::error_code code;
    m_socket.connect({asio::ip::address_v4::loopback(), port}, code);
    m_connected = !code;
}

void FrameClient::Send(const std::vector<std::uint8_t> &bytes)
{
    std::error_code code;
    asio::write(m_socket, asio::buffer(bytes), code);
}

std::optional<std::vector<std::uint8_t>> FrameClient::Read(std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    std::error_code result = asio::error::timed_out;
    asio::async_read(
        m_socket, asio::buffer(bytes), [&](std::error_code code, std::size_t) { result = code; });
    m_io.restart();
    m_io.run_for(kWait);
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

bool FrameClient::WaitForClose()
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
    m_io.run_for(kWait);
    if (result == asio::error::timed_out) {
        m_socket.cancel();
        m_io.restart();
        m_io.run();
        return false;
    }
    return result == asio::error::eof || result == asio::error::connection_reset;
}

} // namespace servertest
