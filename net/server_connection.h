// The terminal's one TCP connection to the server: resolving the host, the Connect command, and
// sending a frame on the open connection. Everything here runs on the window thread and blocks it
// while the lookup and the connect are in progress.
#pragma once

#include "net/connection_site.h"
#include "platform/sockets/socket_handle.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace net {

class ReceiveWorker;
class TrafficTap;

inline constexpr std::u16string_view kEnterHostPortText = u"请输入IP与端口";
inline constexpr std::u16string_view kResolveFailedText = u"域名解析失败";
inline constexpr std::u16string_view kConnectFailedText = u"连接失败";

// The most ANSI bytes of host text that are looked up; a longer host is refused, not cut.
inline constexpr std::size_t kMaxHostBytes = 127;

// How long sending a frame may wait for a server that has stopped reading before the rest of the
// frame is given up. Without it a server that never reads freezes the window once the socket
// buffers fill.
inline constexpr int kSendTimeoutMilliseconds = 5000;

// The host box's text as it is looked up: its ANSI form, or nothing when that is longer than
// kMaxHostBytes or holds a zero byte (the lookup would see only the part before it).
std::optional<std::string> HostForLookup(std::u16string_view hostText);

// The port of the port box's text: the low 16 bits of its _wtoi reading; 0 means none.
std::uint16_t PortFromText(std::u16string_view portText);

// The first IPv4 address that getaddrinfo gives for host, in host byte order, or 0 when the lookup
// fails or gives no IPv4 address other than 0.0.0.0.
std::uint32_t ResolveHostIPv4(const char *host);

// Closes the socket if it is a connection (> 0) and sets it to 0.
void CloseConnection(std::atomic<platform::SOCKET> &socket);

// The Connect command after the window has refreshed its texts: checks the input, resolves, closes
// the old socket, creates and connects a new one in socket, disables Connect and starts the worker
// on it. Returns the text the window shows (kEnterHostPortText, kResolveFailedText or
// kConnectFailedText), or an empty text when connected or when no socket could be created, which
// is not reported. A tap, when given, hears of the new connection and, through the worker, of
// everything received on it.
std::u16string_view ConnectToServer(std::atomic<platform::SOCKET> &socket,
    std::u16string_view hostText, std::u16string_view portText, ConnectionSite &site,
    ReceiveWorker &worker, TrafficTap *tap = nullptr);

// One frame on the connection if socket > 0; result not reported. The whole frame goes unless the
// socket reports an error, or the send timeout runs out with part of the frame still to go: the
// rest is then given up, so one frame holds the window at most about one kSendTimeoutMilliseconds.
// A tap, when given, hears of the frame before it goes, and afterwards of how much of it went when
// that was not all.
void SendFrameBytes(const std::atomic<platform::SOCKET> &socket, const std::uint8_t *bytes,
    std::size_t count, TrafficTap *tap = nullptr);

} // namespace net
