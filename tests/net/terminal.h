// The connection as the window holds it: its socket, a site, the traffic tap, the worker, and the
// refusals the window would show. Destroying a Terminal stops the worker and closes the socket, so
// no test leaks either.
#pragma once

#include "net/receive_worker.h"
#include "net/server_connection.h"
#include "net/traffic_tap.h"
#include "protocol/hex_text.h"
#include "tests/net/recording_site.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace nettest {

struct Terminal
{
    std::atomic<platform::SOCKET> socket {platform::kNoSocket};
    RecordingSite site;
    net::TrafficTap tap; // the window always passes its own; no observer until a test sets one
    net::ReceiveWorker worker;
    std::vector<std::u16string> refusals; // every text the window would have shown, in order

    ~Terminal()
    {
        worker.Stop();
        net::CloseConnection(socket);
    }

    void Connect(std::u16string_view host, std::u16string_view port)
    {
        const std::u16string_view refusal
            = net::ConnectToServer(socket, host, port, site, worker, &tap);
        if (!refusal.empty())
            refusals.emplace_back(refusal);
    }

    void Connect(std::uint16_t port) { Connect(u"127.0.0.1", PortText(port)); }

    void Send(const std::vector<std::uint8_t> &frame)
    {
        net::SendFrameBytes(socket, frame.data(), frame.size(), &tap);
    }

    static std::u16string PortText(long long port)
    {
        const std::string digits = std::to_string(port);
        return {digits.begin(), digits.end()};
    }
};

// The bytes first, first + 1, ... of the given count.
inline std::vector<std::uint8_t> Sequence(std::size_t count, std::uint8_t first = 0)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

} // namespace nettest
