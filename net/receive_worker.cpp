#include "net/receive_worker.h"

#include "net/traffic_tap.h"
#include "platform/sockets/socket_calls.h"
#include "protocol/hex_text.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace net {

namespace {

constexpr int kReceiveBufferSize = 1000;
constexpr std::chrono::milliseconds kPauseAfterReceive {10};

} // namespace

unsigned ReceiveThreadProc(const std::atomic<platform::SOCKET> &socket, ConnectionSite &site,
    const std::atomic<bool> &stopping, TrafficTap *tap)
{
    char buffer[kReceiveBufferSize];
    for (;;) {
        const int n = platform::recv(socket.load(), buffer, kReceiveBufferSize, 0);
        // A server that keeps sending would keep a shut-down socket readable for as long as it
        // likes, so the stop request is looked at after every receive.
        if (stopping.load())
            return 0;
        // Stamped before the pause, so the time is the block's arrival.
        if (tap != nullptr) {
            if (n > 0)
                tap->Received(
                    reinterpret_cast<const std::uint8_t *>(buffer), static_cast<std::size_t>(n));
            else
                tap->Disconnected();
        }
        std::this_thread::sleep_for(kPauseAfterReceive);
        // 0 is the server's orderly close: nothing more will come, so it ends the worker too.
        if (n <= 0) {
            site.SetConnectEnabled(true);
            return 0;
        }
        std::u16string block;
        protocol::AppendHexDump(
            block, reinterpret_cast<const std::uint8_t *>(buffer), static_cast<std::size_t>(n));
        block += u"\r\n";
        site.AppendReply(block);
    }
}

ReceiveWorker::~ReceiveWorker()
{
    Stop();
}

void ReceiveWorker::Start(
    const std::atomic<platform::SOCKET> &socket, ConnectionSite &site, TrafficTap *tap)
{
    if (m_thread.joinable())
        m_thread.join();
    m_socket = &socket;
    m_stopping.store(false);
    m_thread
        = std::thread([this, &site, tap] { ReceiveThreadProc(*m_socket, site, m_stopping, tap); });
}

void ReceiveWorker::Stop()
{
    if (!m_thread.joinable())
        return;
    m_stopping.store(true);
    const platform::SOCKET s = m_socket->load();
    if (s > 0)
        platform::ShutdownReceiving(s);
    m_thread.join();
}

} // namespace net
