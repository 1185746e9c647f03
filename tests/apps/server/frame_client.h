// A blocking-style TCP client for the server tests: connects to 127.0.0.1, sends bytes, and reads
// with a deadline, so a server that never answers fails the test instead of hanging it. It can
// also behave as field terminals do: half-close, reset, flood without reading.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

namespace servertest {

inline constexpr std::chrono::milliseconds kWait {5000};
// For waits behind a flood: the kernel buffers hold a hundred thousand frames or more, which a
// sanitizer build answers many times slower.
inline constexpr std::chrono::milliseconds kFloodWait {60'000};

class FrameClient
{
public:
    // A socket made but not connected: it already holds its descriptor.
    FrameClient();
    explicit FrameClient(std::uint16_t port);
    bool Connect(std::uint16_t port);
    bool Connected() const { return m_connected; }
    void Send(const std::vector<std::uint8_t> &bytes);
    // Exactly count bytes, or nothing when wait passes or the server closes first.
    std::optional<std::vector<std::uint8_t>> Read(
        std::size_t count, std::chrono::milliseconds wait = kWait);
    // True when the server closes the connection within wait (bytes before the close are dropped).
    bool WaitForClose(std::chrono::milliseconds wait = kWait);

    // Our side is done sending; the server may still answer.
    void ShutdownSend();
    // Closes with a reset instead of a FIN, as a terminal losing power mid-frame looks.
    void Reset();
    // Before Connect: a small window, so the server's replies fill it soon.
    void SetReceiveBuffer(int bytes);
    // Sends unit over and over, never reading, until nothing more can be sent for quiet (the
    // server has stopped reading) or about maxBytes have gone. Returns the bytes sent; the last
    // unit may have gone only in part.
    std::size_t SendUntilBlocked(const std::vector<std::uint8_t> &unit, std::size_t maxBytes,
        std::chrono::milliseconds quiet);

private:
    asio::io_context m_io;
    asio::ip::tcp::socket m_socket;
    bool m_connected = false;
};

} // namespace servertest
