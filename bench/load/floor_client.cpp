// The floor under brelvane-load: N connections on one thread, each logging in once and then sending
// a 28-byte heartbeat every 1/RATE seconds (the terminals spread evenly over the period), one send
// per frame and one recv per readiness, level-triggered epoll, no timers but the next due send.
// Frames are built once at the start; the replies (24 bytes each) are counted and timed, not
// decoded. Prints one JSON line at the end.
//
// usage: floor_client --port P [--host 127.0.0.1] [--terminals 1000] [--rate 10] [--duration 20]
//        [--imei-start 860000000000000]; the key from BRELVANE_KEY (empty: no key)
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bench/load/floor_common.h"
#include "protocol/terminal_messages.h"

namespace {

using namespace floorbench;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kTimesKept = 8; // send times of replies still owed, per terminal

struct Terminal
{
    int fd = -1;
    std::uint32_t owed = 0;
    std::uint32_t partial = 0; // bytes of a reply already read
    std::array<std::int64_t, kTimesKept> sentAt {}; // nanoseconds, a ring
    std::uint32_t oldest = 0;
};

struct Counts
{
    std::uint64_t sent = 0, received = 0, errors = 0, connected = 0;
    std::array<std::uint64_t, 64> rttLog2Micros {}; // bucket b: [2^(b-1), 2^b) microseconds
};

std::int64_t NowNanos()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

bool SendFrame(Terminal &t, const std::vector<std::uint8_t> &frame, Counts &counts)
{
    const ssize_t sent = send(t.fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    if (sent != static_cast<ssize_t>(frame.size())) {
        ++counts.errors;
        return false;
    }
    t.sentAt[(t.oldest + t.owed) % kTimesKept] = NowNanos();
    t.owed = std::min<std::uint32_t>(t.owed + 1, kTimesKept);
    ++counts.sent;
    return true;
}

void OnReadable(Terminal &t, Counts &counts)
{
    std::array<std::uint8_t, 4096> buffer {};
    const ssize_t got = recv(t.fd, buffer.data(), buffer.size(), 0);
    if (got <= 0) {
        if (got < 0 && errno == EAGAIN)
            return;
        ++counts.errors;
        close(t.fd);
        t.fd = -1;
        return;
    }
    t.partial += static_cast<std::uint32_t>(got);
    const std::int64_t now = NowNanos();
    for (; t.partial >= kReplySize; t.partial -= kReplySize) {
        ++counts.received;
        if (t.owed == 0)
            continue;
        const auto micros = static_cast<std::uint64_t>((now - t.sentAt[t.oldest]) / 1000);
        const auto bucket = static_cast<std::size_t>(64 - __builtin_clzll(micros | 1U));
        ++counts.rttLog2Micros[std::min<std::size_t>(bucket, 63)];
        t.oldest = (t.oldest + 1) % kTimesKept;
        --t.owed;
    }
}

// The upper bound of the bucket holding the quantile, in milliseconds.
double QuantileMillis(const Counts &counts, double q)
{
    std::uint64_t total = 0;
    for (std::uint64_t c : counts.rttLog2Micros)
        total += c;
    std::uint64_t seen = 0;
    for (std::size_t b = 0; b < counts.rttLog2Micros.size(); ++b) {
        seen += counts.rttLog2Micros[b];
        if (total > 0 && static_cast<double>(seen) >= q * static_cast<double>(total))
            return static_cast<double>(1ULL << b) / 1000.0;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const char *help = "floor_client --port P [--host 127.0.0.1] [--terminals 1000] [--rate 10] "
                       "[--duration 20] [--imei-start 860000000000000]";
    if (argc % 2 == 0)
        Usage(help);
    in_addr host {};
    if (!LoopbackAddress(OptionValue(argc, argv, "--host", "127.0.0.1"), host))
        Usage(help);
    const int port = std::atoi(OptionValue(argc, argv, "--port", "0"));
    const long terminalCount = std::atol(OptionValue(argc, argv, "--terminals", "1000"));
    const double rate = std::atof(OptionValue(argc, argv, "--rate", "10"));
    const double duration = std::atof(OptionValue(argc, argv, "--duration", "20"));
    const long long imeiStart
        = std::atoll(OptionValue(argc, argv, "--imei-start", "860000000000000"));
    if (port <= 0 || port > 65535 || terminalCount < 1 || terminalCount > 1000000 || rate <= 0
        || rate > 1000 || duration <= 0 || duration > 3600)
        Usage(help);
    const char *keyEnv = std::getenv("BRELVANE_KEY"); // NOLINT(concurrency-mt-unsafe)
    const std::string keyBytes = keyEnv ? keyEnv : "";
    const protocol::KeyText key
        = protocol::DeriveKeyText(std::u16string(keyBytes.begin(), keyBytes.end())).keyText;
    const std::vector<std::uint8_t> heartbeat
        = protocol::BuildFrame(protocol::MakeHeartbeat(), key);

    const auto n = static_cast<std::size_t>(terminalCount);
    std::vector<Terminal> terminals(n);
    Counts counts;
    const int epoll = epoll_create1(0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr = host;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const int one = 1;
    for (std::size_t i = 0; i < n; ++i) {
        Terminal &t = terminals[i];
        t.fd = socket(AF_INET, SOCK_STREAM, 0);
        if (t.fd < 0
            || connect(t.fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ++counts.errors;
            if (t.fd >= 0)
                close(t.fd);
            t.fd = -1;
            continue;
        }
        ++counts.connected;
        setsockopt(t.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        fcntl(t.fd, F_SETFL, fcntl(t.fd, F_GETFL) | O_NONBLOCK);
        epoll_event event {};
        event.events = EPOLLIN;
        event.data.u64 = i;
        epoll_ctl(epoll, EPOLL_CTL_ADD, t.fd, &event);
        const std::u16string imei = [&] {
            const std::string digits = std::to_string(imeiStart + static_cast<long long>(i));
            return std::u16string(digits.begin(), digits.end());
        }();
        SendFrame(t, protocol::BuildFrame(protocol::MakeLogin(imei), key), counts);
    }

    // Terminal i sends at start + round * period + i * period / n: one cursor walks them in turn.
    const auto period = static_cast<std::int64_t>(1e9 / rate);
    const std::int64_t start = NowNanos();
    const std::int64_t end = start + static_cast<std::int64_t>(duration * 1e9);
    std::size_t cursor = 0;
    std::int64_t round = 0;
    auto dueAt = [&] {
        return start + round * period
            + static_cast<std::int64_t>(
                static_cast<double>(period) * static_cast<double>(cursor) / static_cast<double>(n));
    };
    std::array<epoll_event, 256> ready {};
    for (std::int64_t now = NowNanos(); now < end + 1'000'000'000; now = NowNanos()) {
        if (now < end) {
            for (; dueAt() <= now; cursor = (cursor + 1) % n, round += cursor == 0 ? 1 : 0) {
                if (terminals[cursor].fd >= 0)
                    SendFrame(terminals[cursor], heartbeat, counts);
            }
        } else if (counts.received >= counts.sent) {
            break;
        }
        const std::int64_t next = now < end ? dueAt() : end + 1'000'000'000;
        // Rounded up: a wait of 0 ms until a send due in 0.4 ms would spin, and the floor would pay
        // for polling that no event loop does.
        const int waitMs
            = static_cast<int>(std::max<std::int64_t>(0, (next - now + 999'999) / 1'000'000));
        const int got = epoll_wait(epoll, ready.data(), static_cast<int>(ready.size()), waitMs);
        for (int i = 0; i < got; ++i) {
            Terminal &t = terminals[ready[static_cast<std::size_t>(i)].data.u64];
            if (t.fd >= 0)
                OnReadable(t, counts);
        }
    }
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "{\"terminals\":%zu,\"connected\":%llu,\"frames_sent\":%llu,\"frames_received\":%llu,"
        "\"errors\":%llu,\"rtt_p50_ms\":%.3f,\"rtt_p99_ms\":%.3f,\"user_s\":%.3f,"
        "\"system_s\":%.3f}\n",
        n, static_cast<unsigned long long>(counts.connected),
        static_cast<unsigned long long>(counts.sent),
        static_cast<unsigned long long>(counts.received),
        static_cast<unsigned long long>(counts.errors), QuantileMillis(counts, 0.5),
        QuantileMillis(counts, 0.99), CpuSeconds(usage.ru_utime), CpuSeconds(usage.ru_stime));
    return 0;
}
