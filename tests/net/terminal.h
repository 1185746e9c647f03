// The connection as the window holds it: a site, its worker, and the text forms tests build from
// bytes. Destroying a Terminal stops the worker and closes the socket, so no test leaks either.
#pragma once

#include "net/receive_worker.h"
#include "net/server_connection.h"
#include "protocol/hex_text.h"
#include "tests/net/recording_site.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nettest {

struct Terminal
{
    RecordingSite site;
    net::ReceiveWorker worker;

    ~Terminal()
    {
        worker.Stop();
        net::CloseConnection(site.Socket());
    }

    void Connect(std::u16string_view host, std::u16string_view port)
    {
        net::ConnectToServer(site, host, port, worker);
    }

    void Connect(std::uint16_t port) { Connect(u"127.0.0.1", PortText(port)); }

    void Send(const std::vector<std::uint8_t> &frame)
    {
        net::SendFrameBytes(site.Socket(), frame.data(), frame.size());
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
