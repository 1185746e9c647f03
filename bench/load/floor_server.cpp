// The floor under brelvane-server: one thread, level-triggered epoll, one recv for whatever a
// connection has sent and one send for all the replies it is owed, each reply built by the same
// rule (type | 0x80, the same param, the request's four check bytes as body, a check for the key).
// No event-loop library, no timers, no per-frame allocation: what is left is the kernel's part and
// MD5. Prints "listening on 127.0.0.1:PORT" first and its counts when SIGINT or SIGTERM ends it.
//
// usage: floor_server [--bind 127.0.0.1] [--port 0]; the key from BRELVANE_KEY (empty: no key)
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bench/load/floor_common.h"
#include "protocol/frame.h"
#include "protocol/key_text.h"

namespace {

using namespace floorbench;

struct Connection
{
    std::vector<std::uint8_t> partial; // bytes of a frame not yet complete; empty nearly always
};

struct Counts
{
    std::uint64_t connections = 0, frames = 0, replies = 0, closed = 0;
};

void WriteReply(const std::uint8_t *request, std::size_t length, const protocol::KeyText &key,
    std::uint8_t *reply)
{
    std::memcpy(reply, request, kHeaderSize);
    reply[2] = static_cast<std::uint8_t>(reply[2] | 0x80U);
    reply[4] = kCheckSize;
    reply[5] = reply[6] = reply[7] = 0;
    std::memcpy(reply + kHeaderSize, request + length - kCheckSize, kCheckSize);
    const protocol::FrameCheckValue check
        = protocol::FrameCheck(reply, kHeaderSize + kCheckSize, key);
    std::memcpy(reply + kHeaderSize + kCheckSize, check.data(), kCheckSize);
}

// Splits what arrived into frames and answers them in one send; false when the peer is gone or
// broken.
bool Serve(int fd, Connection &c, const std::uint8_t *data, std::size_t size,
    const protocol::KeyText &key, Counts &counts)
{
    static std::array<std::uint8_t, 65536> replies;
    std::size_t owed = 0;
    if (!c.partial.empty()) {
        c.partial.insert(c.partial.end(), data, data + size);
        data = c.partial.data();
        size = c.partial.size();
    }
    std::size_t at = 0;
    while (size - at >= kHeaderSize) {
        if (Load32(data + at + 4) > kMostBody)
            return false;
        const std::size_t length = FrameLength(data + at);
        if (size - at < length)
            break;
        if (owed + kReplySize > replies.size())
            return false;
        WriteReply(data + at, length, key, replies.data() + owed);
        owed += kReplySize;
        at += length;
        ++counts.frames;
    }
    std::vector<std::uint8_t> rest(data + at, data + size);
    c.partial.swap(rest);
    if (owed == 0)
        return true;
    const ssize_t sent = send(fd, replies.data(), owed, MSG_NOSIGNAL);
    if (sent != static_cast<ssize_t>(owed))
        return false; // a peer that does not read its replies is not what the floor measures
    counts.replies += owed / kReplySize;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const char *help = "floor_server [--bind 127.0.0.1] [--port 0]";
    if (argc % 2 == 0)
        Usage(help);
    in_addr bindAddress {};
    if (!LoopbackAddress(OptionValue(argc, argv, "--bind", "127.0.0.1"), bindAddress))
        Usage(help);
    const int port = std::atoi(OptionValue(argc, argv, "--port", "0"));
    const char *keyEnv = std::getenv("BRELVANE_KEY"); // NOLINT(concurrency-mt-unsafe)
    const std::string keyBytes = keyEnv ? keyEnv : "";
    const protocol::KeyTextResult key
        = protocol::DeriveKeyText(std::u16string(keyBytes.begin(), keyBytes.end()));

    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr = bindAddress;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || listen(listener, 4096) != 0) {
        std::perror("floor_server");
        return 1;
    }
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    std::printf("listening on 127.0.0.1:%u\n", ntohs(address.sin_port));
    std::fflush(stdout);

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    const int signals = signalfd(-1, &stopSignals, SFD_NONBLOCK);

    const int epoll = epoll_create1(0);
    epoll_event event {};
    event.events = EPOLLIN;
    event.data.fd = listener;
    epoll_ctl(epoll, EPOLL_CTL_ADD, listener, &event);
    event.data.fd = signals;
    epoll_ctl(epoll, EPOLL_CTL_ADD, signals, &event);

    std::unordered_map<int, Connection> connections;
    Counts counts;
    std::array<epoll_event, 256> ready {};
    std::array<std::uint8_t, 65536> buffer {};
    for (bool running = true; running;) {
        const int n = epoll_wait(epoll, ready.data(), static_cast<int>(ready.size()), -1);
        for (int i = 0; i < n; ++i) {
            const int fd = ready[static_cast<std::size_t>(i)].data.fd;
            if (fd == signals) {
                running = false;
            } else if (fd == listener) {
                for (int accepted;
                     (accepted = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
                    setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    event.data.fd = accepted;
                    epoll_ctl(epoll, EPOLL_CTL_ADD, accepted, &event);
                    connections.emplace(accepted, Connection {});
                    ++counts.connections;
                }
            } else {
                const ssize_t got = recv(fd, buffer.data(), buffer.size(), 0);
                if (got < 0 && errno == EAGAIN)
                    continue;
                Connection &c = connections[fd];
                if (got <= 0
                    || !Serve(
                        fd, c, buffer.data(), static_cast<std::size_t>(got), key.keyText, counts)) {
                    close(fd); // also takes it out of the epoll set
                    connections.erase(fd);
                    ++counts.closed;
                }
            }
        }
    }
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "floor_server: %llu connections, %llu frames, %llu replies, %llu closed; cpu user %.3f s "
        "system %.3f s\n",
        static_cast<unsigned long long>(counts.connections),
        static_cast<unsigned long long>(counts.frames),
        static_cast<unsigned long long>(counts.replies),
        static_cast<unsigned long long>(counts.closed), CpuSeconds(usage.ru_utime),
        CpuSeconds(usage.ru_stime));
    return 0;
}
