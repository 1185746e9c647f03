// Which request a reply answers. One rule for every tool that times a server's answers (the command
// line, the load tool, the probe, the window's inspector), because a round trip measured against
// the wrong request is worse than none, and pairing "the next reply with the oldest request" goes
// wrong for good after one late or missing reply.
//
// A reply is the answer to:
//   1. the oldest request still owed whose four check bytes its body carries (the reference server
//      echoes them), else
//   2. the oldest request still owed whose type with the high bit set (type | 0x80) is the reply's
//      type, else
//   3. the oldest request still owed.
// A request past the reply timeout is reported once by Expire and stays owed a while longer, so its
// reply, when it comes, is known as late, with its true round trip, and takes nobody else's
// request.
//
// Pure bookkeeping over times the caller hands in: no clock is read, no socket or event loop is
// known, so the window's inspector links it as readily as the headless tools. Not thread-safe: one
// matcher per connection, used from one thread at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "protocol/frame.h"

namespace session {

// How a reply found its request, by the rule's steps above.
enum class MatchedBy
{
    Check,
    Type,
    Oldest
};

// A late request is kept this many timeouts after it was sent, then forgotten: a reply later than
// that answers nothing of ours.
inline constexpr int kLateRetentionTimeouts = 10;
// At most this many late requests are kept (at most this many requests at all when there is no
// timeout), the oldest forgotten first, so a server that never answers costs bounded memory.
// Requests within their timeout are always kept.
inline constexpr std::size_t kMaxKeptLate = 1024;

// Clock: the clock the caller's times come from (steady for the tools, the system's wall clock for
// the inspector, which shows and stores wall times).
template <typename Clock> class BasicReplyMatcher
{
public:
    using TimePoint = typename Clock::time_point;
    using Duration = typename Clock::duration;

    struct Request
    {
        TimePoint sentAt; // when the bytes went out (or were handed to the socket)
        std::uint16_t msgType = 0;
        std::uint32_t param = 0;
        protocol::FrameCheckValue check {}; // the frame's last four bytes, as sent
        std::uint64_t tag = 0; // the caller's own: why the frame went, its row...
    };

    struct Owed : Request
    {
        std::uint64_t sequence = 0; // as Owe returned it
        bool timedOut = false; // reported by Expire; its reply will be late
    };

    struct Answer
    {
        Owed request;
        Duration roundTrip {}; // from the request's sentAt to the reply's arrival
        bool late = false; // the request had been reported past its timeout
        MatchedBy by = MatchedBy::Oldest;
    };

    // timeout: how long a reply may take; zero or less: requests never time out.
    explicit BasicReplyMatcher(Duration timeout) : m_timeout(timeout) { }

    // The request of a whole frame as it went out: type and param from its header, the check from
    // its last four bytes; none when it is shorter than a header and a check.
    static std::optional<Request> RequestOf(
        std::span<const std::uint8_t> frame, TimePoint sentAt, std::uint64_t tag = 0);

    // A request now owed a reply. Returns its sequence number: 1 for the first request this
    // matcher was owed, counting on across Clear.
    std::uint64_t Owe(const Request &request);

    // The request a reply of this type and body answers, arriving at `at`; none when nothing is
    // owed. The request is owed no more.
    std::optional<Answer> Match(
        std::uint16_t replyType, std::span<const std::uint8_t> replyBody, TimePoint at);

    // Appends to timedOut the requests whose timeout has passed by `now` and that were not reported
    // before, oldest first; they stay owed. Forgets late requests kept long enough.
    void Expire(TimePoint now, std::vector<Owed> &timedOut);

    // When Expire next has something to do (a timeout, or a late request to forget); none when
    // nothing is owed or there is no timeout.
    std::optional<TimePoint> NextDeadline() const;

    // Requests owed and still within their timeout.
    std::size_t Awaiting() const { return m_size - m_late; }
    // Every request owed, late ones included.
    std::size_t Owing() const { return m_size; }
    // Late requests forgotten without a reply (after their retention, or past kMaxKeptLate).
    std::uint64_t Forgotten() const { return m_forgotten; }

    // The connection ended: nothing is owed any more. Returns how many requests were still within
    // their timeout (the late ones were reported already).
    std::size_t Clear();

private:
    Owed &At(std::size_t i) { return m_ring[(m_head + i) % m_ring.size()]; }
    const Owed &At(std::size_t i) const { return m_ring[(m_head + i) % m_ring.size()]; }
    void PopFront();
    void Erase(std::size_t index);
    void ForgetOld(TimePoint now);
    bool HasTimeout() const { return m_timeout > Duration::zero(); }

    Duration m_timeout;
    // Owed requests oldest first, in a ring that only grows: a busy connection allocates nothing
    // once it has seen its largest backlog. The first m_late of them are late.
    std::vector<Owed> m_ring;
    std::size_t m_head = 0;
    std::size_t m_size = 0;
    std::size_t m_late = 0;
    std::uint64_t m_nextSequence = 1;
    std::uint64_t m_forgotten = 0;
};

using ReplyMatcher = BasicReplyMatcher<std::chrono::steady_clock>;

extern template class BasicReplyMatcher<std::chrono::steady_clock>;
extern template class BasicReplyMatcher<std::chrono::system_clock>;

} // namespace session
