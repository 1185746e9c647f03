// A server on 127.0.0.1 that misbehaves on a thread of its own while a test drives the window: it
// floods, sends one byte at a time, resets mid-stream, closes at once, never reads, or never
// accepts. It keeps every byte its stack took for sending, in order, so a test can hold the reply
// box against them, and every byte it read, so a test can see what the window's sends delivered.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace hostile {

using std::chrono::milliseconds;

enum class Behaviour
{
    Flood, // sends without pause for the duration, reading what comes, then closes in order
    OneByteAtATime, // one byte per send with short uneven pauses for the duration, then as Flood
    ResetAfterBytes, // sends the bytes, waits until the client's stack acknowledged them, resets
    ResetMidFlood, // floods for the duration, then resets with data still on its way
    CloseAtOnce, // orderly close right after accepting
    ResetAtOnce, // reset right after accepting
    NeverRead, // accepts, then neither reads nor sends
    NeverAccept, // listens and never accepts
};

struct Script
{
    Behaviour behaviour = Behaviour::Flood;
    milliseconds duration {0};
    std::size_t bytes = 0; // ResetAfterBytes
    // SO_SNDBUF of the accepted connection; 0 keeps the system's, which grows to megabytes on a
    // flood and would leave the window minutes behind.
    int sendBuffer = 0;
};

class HostileServer
{
public:
    explicit HostileServer(Script script);
    HostileServer(const HostileServer &) = delete;
    HostileServer &operator=(const HostileServer &) = delete;
    ~HostileServer(); // Stop()

    std::uint16_t Port() const { return m_port; }
    bool Accepted() const { return m_accepted.load(); }
    // The behaviour has run its course: the flood or the trickle is over and the server's side is
    // closed, or the reset has gone out. Never true for NeverRead and NeverAccept.
    bool Finished() const { return m_finished.load(); }

    std::vector<std::uint8_t> Sent() const;
    std::vector<std::uint8_t> Received() const;
    // How many of the sent bytes the client's stack had acknowledged when the reset went out.
    std::size_t AcknowledgedAtReset() const { return m_acknowledgedAtReset.load(); }
    // Bytes the window sent that wait unread in the server's receive queue.
    std::size_t Unread() const;

    // Any thread, any number of times: resets the open connection (a listener that never accepted
    // is closed, which resets the connections waiting on it) and ends the server's thread.
    void Stop();

private:
    using Clock = std::chrono::steady_clock;
    // How often a waiting server looks at the stop request.
    static constexpr milliseconds kPoll {20};

    void Run();
    int AcceptOne();
    // Both return false once the connection failed or the client closed it.
    bool Flood(int fd, Clock::time_point until);
    bool Trickle(int fd, Clock::time_point until);
    bool SendAll(int fd, std::size_t count);
    bool ReadWhatIsThere(int fd);
    bool WaitDelivered(int fd);
    // Waits for the connection to have events (or for at most timeout); false when stopping.
    bool Await(int fd, short events, milliseconds timeout, short &revents);
    void Reset(int fd);
    void ResetCountingAcknowledged(int fd);
    void KeepReadingUntilStopped(int fd);
    void RecordSent(const std::uint8_t *bytes, std::size_t count);

    const Script m_script;
    std::uint16_t m_port = 0; // before m_listener, which sets it
    int m_listener;
    std::atomic<bool> m_stop {false};
    std::atomic<bool> m_accepted {false};
    std::atomic<bool> m_finished {false};
    std::atomic<std::size_t> m_acknowledgedAtReset {0};

    mutable std::mutex m_mutex; // guards everything below
    int m_connection = -1;
    std::vector<std::uint8_t> m_sent;
    std::vector<std::uint8_t> m_received;

    std::mutex m_stopMutex;
    std::thread m_thread;
};

// Bytes sent on fd that the peer's stack has not acknowledged yet; 0 when that cannot be read.
std::size_t NotYetAcknowledged(int fd);

// The byte the servers send at a given offset of a connection: a fixed pseudo-random stream with no
// short period, so a lost, repeated or swapped block shows in a comparison.
std::uint8_t PatternByte(std::size_t offset);

} // namespace hostile
