// What the reference server saw, counted from every connection thread at once and read from any
// thread: frames, wrong checks, logins per IMEI, connections, replies and dropped connections, and
// what its limits cut: idle connections closed, lying lengths skipped, reading paused while replies
// were owed, accepting paused while descriptors ran out.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace refserver {

struct CountsSnapshot
{
    std::uint64_t connections = 0; // accepted
    std::uint64_t frames = 0;
    std::uint64_t wrongChecks = 0;
    std::uint64_t logins = 0;
    std::uint64_t framesBeforeLogin = 0; // on a connection that had not logged in yet
    std::uint64_t replies = 0;
    std::uint64_t drops = 0; // connections the server closed after --drop-after frames
    std::uint64_t unrecognisedBytes = 0;
    std::uint64_t bytesReceived = 0;
    std::uint64_t bytesSent = 0;
    std::uint64_t idleCloses = 0;
    std::uint64_t refusedLengths = 0; // headers claiming a body over the maximum
    std::uint64_t readPauses = 0; // a connection owed the most replies allowed
    std::uint64_t mostOwed = 0; // replies one connection owed at once, at most
    std::uint64_t acceptPauses = 0; // out of descriptors (or memory) for a new connection
};

class ServerCounts
{
public:
    std::atomic<std::uint64_t> connections {0};
    std::atomic<std::uint64_t> frames {0};
    std::atomic<std::uint64_t> wrongChecks {0};
    std::atomic<std::uint64_t> framesBeforeLogin {0};
    std::atomic<std::uint64_t> replies {0};
    std::atomic<std::uint64_t> drops {0};
    std::atomic<std::uint64_t> unrecognisedBytes {0};
    std::atomic<std::uint64_t> bytesReceived {0};
    std::atomic<std::uint64_t> bytesSent {0};
    std::atomic<std::uint64_t> idleCloses {0};
    std::atomic<std::uint64_t> refusedLengths {0};
    std::atomic<std::uint64_t> readPauses {0};
    std::atomic<std::uint64_t> mostOwed {0};
    std::atomic<std::uint64_t> acceptPauses {0};

    void CountLogin(std::int64_t imei);
    void CountOwed(std::uint64_t owed);
    CountsSnapshot Snapshot() const;
    // How many logins each IMEI made.
    std::map<std::int64_t, std::uint64_t> LoginsByImei() const;

private:
    mutable std::mutex m_mutex;
    std::uint64_t m_logins = 0;
    std::map<std::int64_t, std::uint64_t> m_loginsByImei;
};

// One line for the operator: "1200 frames, 0 wrong checks, ...; limits: 0 idle closed, ...".
std::string SummaryLine(const CountsSnapshot &counts, std::size_t terminals);

} // namespace refserver
