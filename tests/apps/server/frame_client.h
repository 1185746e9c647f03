// A blocking-style TCP client for the server tests: connects to 127.0.0.1, sends bytes, and reads
// with a deadline, so a server that never answers fails the test instead of hanging it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

namespace servertest {

inline constexpr std::chrono::milliseconds kWait {5000};

class FrameClient
{
public:
    explicit FrameClient(std::uint16_t port);
    bool Connected() const { return m_connected; }
    void Send(const std::vector<std::uint8_t> &bytes);
    // Exactly count bytes, or nothing when the deadline passes or the server closes first.
    std::optional<std::vector<std::uint8_t>> Read(std::size_t count);
    // True when the server closes the connection (bytes before the close are dropped).
    bool WaitForClose();

private:
    asio::io_context m_io;
    asio::ip::tcp::socket m_socket;
    bool m_connected = false;
};

} // namespace servertest
