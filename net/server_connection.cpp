#include "net/server_connection.h"

#include "net/receive_worker.h"
#include "net/traffic_tap.h"
#include "platform/runtime/ansi_text.h"
#include "platform/runtime/runtime_numbers.h"
#include "platform/sockets/socket_calls.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <string>

namespace net {

std::uint16_t PortFromText(std::u16string_view portText)
{
    return static_cast<std::uint16_t>(platform::Wtoi(portText));
}

std::optional<std::string> HostForLookup(std::u16string_view hostText)
{
    std::string host = platform::ToAnsi(hostText);
    if (host.size() > kMaxHostBytes || host.find('\0') != std::string::npos)
        return std::nullopt;
    return host;
}

std::uint32_t ResolveHostIPv4(const char *host)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo *list = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &list) != 0)
        return 0;
    std::uint32_t address = 0;
    for (const addrinfo *entry = list; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET)
            continue;
        sockaddr_in in;
        std::memcpy(&in, entry->ai_addr, sizeof in);
        if (in.sin_addr.s_addr != 0) {
            address = ntohl(in.sin_addr.s_addr);
            break;
        }
    }
    freeaddrinfo(list);
    return address;
}

void CloseConnection(std::atomic<platform::SOCKET> &socket)
{
    const platform::SOCKET s = socket.load();
    if (s > 0) {
        platform::closesocket(s);
        socket.store(platform::kNoSocket);
    }
}

std::u16string_view ConnectToServer(std::atomic<platform::SOCKET> &socket,
    std::u16string_view hostText, std::u16string_view portText, ConnectionSite &site,
    ReceiveWorker &worker, TrafficTap *tap)
{
    const std::uint16_t port = PortFromText(portText);
    if (hostText.empty() || port == 0)
        return kEnterHostPortText;
    const std::optional<std::string> host = HostForLookup(hostText);
    const std::uint32_t address = host ? ResolveHostIPv4(host->c_str()) : 0;
    if (address == 0)
        return kResolveFailedText;

    // The old connection goes only now, so a mistyped host leaves it as it was.
    CloseConnection(socket);
    const platform::SOCKET s = platform::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    socket.store(s);
    if (s < 0)
        return {};

    sockaddr_in server {};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(address);
    if (platform::connect(s, reinterpret_cast<const sockaddr *>(&server), sizeof server) != 0) {
        CloseConnection(socket);
        return kConnectFailedText;
    }

    // Only now: the connect itself keeps the system's own timeout.
    platform::SetSendTimeout(s, kSendTimeoutMilliseconds);
    site.SetConnectEnabled(false);
    if (tap != nullptr)
        tap->Connected(s);
    worker.Start(socket, site, tap);
    return {};
}

namespace {

// Sends as much of the frame as the socket takes; returns how many bytes that was.
std::size_t SendWhatTheSocketTakes(platform::SOCKET s, const std::uint8_t *bytes, std::size_t count)
{
    using std::chrono::milliseconds;
    using std::chrono::steady_clock;
    // A send may take only part of a large frame; the rest follows until the socket reports an
    // error, after which nothing more of this frame is tried. A call that comes back short only
    // once the send timeout has run out met a server that has stopped reading: the rest would wait
    // as long again, so it is given up too. (Margin: the system may end the wait a tick early.)
    const auto timedOut = milliseconds(kSendTimeoutMilliseconds) - milliseconds(100);
    const char *next = reinterpret_cast<const char *>(bytes);
    std::size_t left = count;
    while (left > 0) {
        const int chunk = static_cast<int>(std::min<std::size_t>(left, INT_MAX));
        const auto started = steady_clock::now();
        const int sent = platform::send(s, next, chunk, 0);
        if (sent <= 0)
            break;
        next += sent;
        left -= static_cast<std::size_t>(sent);
        if (left > 0 && steady_clock::now() - started >= timedOut)
            break;
    }
    return count - left;
}

} // namespace

void SendFrameBytes(const std::atomic<platform::SOCKET> &socket, const std::uint8_t *bytes,
    std::size_t count, TrafficTap *tap)
{
    const platform::SOCKET s = socket.load();
    if (s <= 0 || count == 0)
        return;
    // Told before the bytes go: the reply may be in, and reported by the worker, before send
    // returns, and a list or capture must never show an answer ahead of its question.
    if (tap != nullptr)
        tap->Sending(bytes, count);
    const std::size_t sent = SendWhatTheSocketTakes(s, bytes, count);
    if (tap != nullptr && sent < count)
        tap->SendCut(sent);
}

} // namespace net
