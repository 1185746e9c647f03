// A server on 127.0.0.1 for the window benchmark: it accepts one connection and sends it replies as
// fast as the window takes them, on a thread of its own, until it is stopped. Built on standalone
// Asio, so the benchmark needs none of the test suites' helpers.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace bench {

class ReplyStreamer
{
public:
    ReplyStreamer();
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
    std::unique_ptr<Sockets> m_sockets;
    std::atomic<bool> m_stop {false};
    std::thread m_sender;
};

} // namespace bench
