// The reply rule's bookkeeping: a ring of owed requests, oldest first, whose late ones form its
// front (timeouts fall due in send order, and only Expire marks them, walking from the front).
#include "session/reply_matcher.h"

#include <algorithm>
#include <limits>

#include "protocol/little_endian.h"

namespace session {

namespace {

// t + d, held at the clock's end instead of wrapping when a huge timeout would carry it past.
template <typename TimePoint, typename Duration> TimePoint AddSaturated(TimePoint t, Duration d)
{
    // Compares with the room left before adding, because the sum itself could overflow.
    return d > TimePoint::max() - t ? TimePoint::max() : t + d;
}

// How long after sending a late request is still kept for a reply, as a multiple of the timeout.
template <typename Duration> Duration Retention(Duration timeout)
{
    const auto most = Duration::max() / kLateRetentionTimeouts;
    return timeout > most ? Duration::max() : timeout * kLateRetentionTimeouts;
}

bool Carries(std::span<const std::uint8_t> body, const protocol::FrameCheckValue &check)
{
    // The check value may sit anywhere in the body, as one unbroken run of bytes.
    return std::search(body.begin(), body.end(), check.begin(), check.end()) != body.end();
}

} // namespace

template <typename Clock>
auto BasicReplyMatcher<Clock>::RequestOf(std::span<const std::uint8_t> frame, TimePoint sentAt,
    std::uint64_t tag) -> std::optional<Request>
{
    // A frame too short for both a header and a check gives no request.
    if (frame.size() < protocol::kFrameHeaderSize + protocol::kFrameCheckSize)
        return std::nullopt;
    Request request;
    request.sentAt = sentAt;
    request.msgType = protocol::LoadLittleEndian<std::uint16_t>(frame.data() + 2);
    request.param = protocol::LoadLittleEndian<std::uint32_t>(frame.data() + 12);
    std::copy(frame.end() - protocol::kFrameCheckSize, frame.end(), request.check.begin());
    request.tag = tag;
    return request;
}

template <typename Clock> std::uint64_t BasicReplyMatcher<Clock>::Owe(const Request &request)
{
    // Full, or empty before the first request: capacity grows from 0 to 1, then doubles.
    if (m_size == m_ring.size()) {
        // Unroll the ring into a larger one, oldest first.
        std::vector<Owed> larger;
        larger.reserve(m_ring.empty() ? 1 : m_ring.size() * 2);
        for (std::size_t i = 0; i < m_size; ++i)
            larger.push_back(At(i));
        // Indices wrap at the ring's size, so every reserved slot has to become a real element.
        larger.resize(larger.capacity());
        m_ring.swap(larger);
        m_head = 0;
    }
    Owed owed;
    static_cast<Request &>(owed) = request;
    owed.sequence = m_nextSequence++;
    // The slot after the newest: with the head at 3 and two owed in a ring of 4, that is slot 1.
    m_ring[(m_head + m_size) % m_ring.size()] = owed;
    ++m_size;
    // Without a timeout nothing ever turns late, so the bound applies to everything owed.
    if (!HasTimeout() && m_size > kMaxKeptLate) {
        // One call adds one request, so dropping one restores the bound.
        PopFront();
        ++m_forgotten;
    }
    return owed.sequence;
}

template <typename Clock>
auto BasicReplyMatcher<Clock>::Match(std::uint16_t replyType,
    std::span<const std::uint8_t> replyBody, TimePoint at) -> std::optional<Answer>
{
    // Done first, so that a reply can't be matched to a late request past its retention.
    ForgetOld(at);
    if (m_size == 0)
        return std::nullopt;
    std::size_t index = 0;
    MatchedBy by = MatchedBy::Oldest;
    // Every owed request is tried by check value before any by type, since the check picks out a
    // particular frame. The oldest wins among equals.
    for (std::size_t i = 0; i < m_size; ++i) {
        if (Carries(replyBody, At(i).check)) {
            index = i;
            by = MatchedBy::Check;
            break;
        }
    }
    if (by == MatchedBy::Oldest) {
        for (std::size_t i = 0; i < m_size; ++i) {
            // A reply's type is its request's with bit 0x80 set, so a request of type 0x03 is
            // answered by 0x83. If no type fits either, index stays 0 and the oldest is taken.
            if (static_cast<std::uint16_t>(At(i).msgType | 0x80u) == replyType) {
                index = i;
                by = MatchedBy::Type;
                break;
            }
        }
    }
    Answer answer;
    // Copied out before Erase, which overwrites this slot.
    answer.request = At(index);
    answer.roundTrip = at - answer.request.sentAt;
    answer.late = answer.request.timedOut;
    answer.by = by;
    Erase(index);
    return answer;
}

template <typename Clock>
void BasicReplyMatcher<Clock>::Expire(TimePoint now, std::vector<Owed> &timedOut)
{
    ForgetOld(now);
    if (!HasTimeout())
        return;
    // m_late is the index of the first request not yet marked. The walk stops at the first one
    // still in time, which relies on requests being owed in send order.
    while (m_late < m_size && now - At(m_late).sentAt >= m_timeout) {
        Owed &owed = At(m_late);
        owed.timedOut = true;
        // The caller gets a copy; the request itself stays in the ring, so that a reply can still
        // find it and be reported as late.
        timedOut.push_back(owed);
        ++m_late;
    }
    // Late requests form the front, so each pop removes the oldest of them and lowers m_late too.
    while (m_late > kMaxKeptLate) {
        PopFront();
        ++m_forgotten;
    }
}

template <typename Clock>
auto BasicReplyMatcher<Clock>::NextDeadline() const -> std::optional<TimePoint>
{
    if (!HasTimeout() || m_size == 0)
        return std::nullopt;
    std::optional<TimePoint> next;
    // The oldest request still in time is the next to expire.
    if (m_late < m_size)
        next = AddSaturated(At(m_late).sentAt, m_timeout);
    // The front late request is the next to be forgotten, which may come sooner than the next
    // timeout.
    if (m_late > 0) {
        const TimePoint forget = AddSaturated(At(0).sentAt, Retention(m_timeout));
        next = next ? std::min(*next, forget) : forget;
    }
    return next;
}

template <typename Clock> std::size_t BasicReplyMatcher<Clock>::Clear()
{
    // Counted before the reset wipes it out. The ring keeps its storage and m_nextSequence runs
    // on, so sequence numbers are not reused afterwards.
    const std::size_t awaiting = Awaiting();
    m_head = m_size = m_late = 0;
    return awaiting;
}

template <typename Clock> void BasicReplyMatcher<Clock>::PopFront()
{
    // Needs at least one owed request; on an empty ring the remainder would divide by zero.
    m_head = (m_head + 1) % m_ring.size();
    --m_size;
    if (m_late > 0)
        --m_late;
}

template <typename Clock> void BasicReplyMatcher<Clock>::Erase(std::size_t index)
{
    // Replies mostly answer the oldest, so the requests before the answered one move up by one.
    const bool late = index < m_late;
    // Erasing index 2 copies 1 into 2 and 0 into 1, then the head steps past the spare front slot.
    // Order is kept, and erasing the oldest copies nothing.
    for (std::size_t i = index; i > 0; --i)
        At(i) = At(i - 1);
    m_head = (m_head + 1) % m_ring.size();
    --m_size;
    if (late)
        --m_late;
}

template <typename Clock> void BasicReplyMatcher<Clock>::ForgetOld(TimePoint now)
{
    if (!HasTimeout())
        return;
    const Duration retention = Retention(m_timeout);
    // Only requests already marked late are dropped. However old, an unmarked one stays until
    // Expire has reported it.
    while (m_late > 0 && now - At(0).sentAt >= retention) {
        PopFront();
        ++m_forgotten;
    }
}

// The member templates are defined in this file, so each clock used elsewhere has to be
// instantiated here.
template class BasicReplyMatcher<std::chrono::steady_clock>;
template class BasicReplyMatcher<std::chrono::system_clock>;

} // namespace session
