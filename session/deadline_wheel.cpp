// The timing wheel.
#include "session/deadline_wheel.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace session {

namespace {

using Clock = DeadlineWheel::Clock;

std::uint64_t FloorTicks(Clock::time_point at)
{
    return static_cast<std::uint64_t>(at.time_since_epoch() / DeadlineWheel::kTick);
}

// The first tick at or after `at`: an entry fires once its tick has passed, never early.
std::uint64_t CeilTicks(Clock::time_point at)
{
    return static_cast<std::uint64_t>(
        (at.time_since_epoch() + DeadlineWheel::kTick - Clock::duration(1)) / DeadlineWheel::kTick);
}

Clock::time_point TimeOf(std::uint64_t tick)
{
    return Clock::time_point(DeadlineWheel::kTick * static_cast<Clock::rep>(tick));
}

} // namespace

// NOLINTNEXTLINE(cert-err58-cpp): Asio's service key, whose constructor does nothing
asio::execution_context::id DeadlineWheel::id;

DeadlineWheel::DeadlineWheel(asio::io_context &io)
    : asio::execution_context::service(io), m_done(FloorTicks(Clock::now())),
      m_timer(io.get_executor())
{ }

void DeadlineWheel::Link(Entry &entry, Clock::time_point at, std::shared_ptr<void> owner, Fire fire)
{
    if (entry.Linked())
        Detach(entry);
    const std::uint64_t tick = std::max(CeilTicks(at), m_done + 1);
    entry.m_slot = static_cast<std::uint32_t>(tick % kSlots);
    Entry *&head = m_slots[entry.m_slot];
    entry.m_prev = nullptr;
    entry.m_next = head;
    if (head)
        head->m_prev = &entry;
    head = &entry;
    entry.m_at = at;
    entry.m_keep = std::move(owner);
    entry.m_fire = fire;
    ++m_linked;
    if (m_wakeTick == 0 || tick < m_wakeTick)
        Arm(tick);
}

void DeadlineWheel::Unlink(Entry &entry)
{
    if (!entry.Linked())
        return;
    Detach(entry);
    // The timer is left to wake and find nothing, which costs less than moving it on every
    // unlink; but an empty wheel waits for nothing, so that its io_context can run out of work.
    if (m_linked == 0 && m_wakeTick != 0) {
        m_timer.cancel();
        m_wakeTick = 0;
    }
    // Last: letting go of the owner may end it, and the entry with it.
    const std::shared_ptr<void> owner = std::move(entry.m_keep);
}

void DeadlineWheel::Detach(Entry &entry)
{
    if (entry.m_prev)
        entry.m_prev->m_next = entry.m_next;
    else
        m_slots[entry.m_slot] = entry.m_next;
    if (entry.m_next)
        entry.m_next->m_prev = entry.m_prev;
    entry.m_next = nullptr;
    entry.m_prev = nullptr;
    --m_linked;
}

void DeadlineWheel::Arm(std::uint64_t tick)
{
    // A new expiry cancels the wait under way; the serial tells its handler it is not the one.
    m_wakeTick = tick;
    m_timer.expires_at(TimeOf(tick));
    m_timer.async_wait([this, serial = ++m_serial](std::error_code code) {
        if (!code)
            OnTimer(serial);
    });
}

void DeadlineWheel::OnTimer(unsigned serial)
{
    if (serial != m_serial)
        return;
    m_wakeTick = 0;
    const Clock::time_point now = Clock::now();
    const std::uint64_t nowTick = FloorTicks(now);
    // Every slot whose tick has come, each once even after a stall longer than a turn; entries
    // of a later turn stay where they are.
    const std::uint64_t last = std::min(nowTick, m_done + kSlots);
    for (std::uint64_t tick = m_done + 1; tick <= last; ++tick) {
        for (Entry *entry = m_slots[tick % kSlots]; entry;) {
            Entry *next = entry->m_next;
            if (entry->m_at <= now) {
                Detach(*entry);
                m_due.emplace_back(entry, std::move(entry->m_keep));
            }
            entry = next;
        }
    }
    m_done = std::max(m_done, nowTick);
    // Fired after they are all taken out, so an owner may link or unlink any entry meanwhile.
    // One linked again before its turn here has a new time, and waits for it.
    for (auto &[entry, owner] : m_due) {
        if (!entry->Linked())
            entry->m_fire(owner.get());
    }
    m_due.clear();
    ArmForNext();
}

void DeadlineWheel::ArmForNext()
{
    if (m_linked == 0)
        return;
    for (std::uint64_t tick = m_done + 1; tick <= m_done + kSlots; ++tick) {
        if (m_slots[tick % kSlots]) {
            if (m_wakeTick == 0 || tick < m_wakeTick)
                Arm(tick);
            return;
        }
    }
}

void DeadlineWheel::shutdown()
{
    // The owners are let go of as the io_context's pending handlers are destroyed; they are
    // taken out first, since an owner's end may end other entries' owners too.
    std::vector<std::shared_ptr<void>> owners;
    for (Entry *&head : m_slots) {
        for (Entry *entry = head; entry;) {
            Entry *next = entry->m_next;
            entry->m_next = nullptr;
            entry->m_prev = nullptr;
            owners.push_back(std::move(entry->m_keep));
            entry = next;
        }
        head = nullptr;
    }
    m_linked = 0;
    for (auto &due : m_due)
        owners.push_back(std::move(due.second));
    m_due.clear();
}

} // namespace session
