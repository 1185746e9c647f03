// A server on 127.0.0.1 for the window benchmarks: it accepts one connection and sends it the same
// bytes over and over, as fast as the window takes them, on a thread of its own, until it is
// stopped. Built on standalone Asio, so the benchmarks need none of the test suites' helpers.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace bench {

class ReplyStreamer
{
public:
    // stream: the bytes sent again and again (not empty). sendBuffer: SO_SNDBUF of the accepted
    // connection; 0 keeps the system's, which grows to megabytes and lets the stream run far ahead
    // of what the window has read.
    explicit ReplyStreamer(std::vector<std::uint8_t> stream = std::vector<std::uint8_t>(4000, 0x5A),
        int sendBuffer = 0);
    ReplyStreamer(const ReplyStreamer &) = delete;
    ReplyStreamer &operator=(const ReplyStreamer &) = delete;
    ~ReplyStreamer(); // Stop()

    std::uint16_t Port() const;

    // Accepts the connection the window has made and starts streaming to it; false when no
    // connection is waiting.
    bool StartStreaming();

    // Ends the stream and resets the connection.
    void Stop();

private:
    struct Sockets;
    const std::vector<std::uint8_t> m_stream;
    const int m_sendBuffer;
    std::unique_ptr<Sockets> m_sockets;
    std::atomic<bool> m_stop {false};
    std::thread m_sender;
};

} // namespace bench
