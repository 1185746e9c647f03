// The deadlines of every terminal of one io_context on one Asio timer: a hashed timing wheel
// (Varghese & Lauck), as Netty's HashedWheelTimer and the kernel's timer wheel keep theirs. A
// terminal holds one entry, for its earliest deadline; linking, moving and unlinking it take
// constant time and no allocation, where an Asio timer of its own would cost the timer, a queue
// entry and a pending handler for every terminal.
//
// Times are kept in ticks of a millisecond, hashed into a ring of slots; an entry further away
// than one turn of the ring waits in its slot and is passed over until its turn comes. The timer
// wakes at the next tick that has an entry, fires what is due, and sleeps when the wheel is empty.
//
// One per io_context (an Asio service), used only on the thread that runs it. A linked entry keeps
// its owner alive, as a pending handler would; the wheel lets go of every owner when its
// io_context shuts down.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <asio/basic_waitable_timer.hpp>
#include <asio/io_context.hpp>

namespace session {

class DeadlineWheel final : public asio::execution_context::service
{
public:
    using Clock = std::chrono::steady_clock;
    using Fire = void (*)(void *owner);

    // An owner's place in the wheel. Its fields are the wheel's.
    class Entry
    {
    public:
        bool Linked() const { return m_keep != nullptr; }
        Clock::time_point At() const { return m_at; }

    private:
        friend class DeadlineWheel;
        Entry *m_next = nullptr;
        Entry *m_prev = nullptr;
        Clock::time_point m_at {};
        std::shared_ptr<void> m_keep; // the owner, while linked
        Fire m_fire = nullptr;
        std::uint32_t m_slot = 0;
    };

    static asio::execution_context::id id;
    static constexpr Clock::duration kTick = std::chrono::milliseconds(1);
    static constexpr std::size_t kSlots = 1024;

    explicit DeadlineWheel(asio::io_context &io);

    // Links the entry (moving it when linked already) to fire at `at`: fire(owner.get()) is
    // called on the io_context's thread once `at` has passed, with the entry unlinked. A time
    // already past fires at the next tick.
    void Link(Entry &entry, Clock::time_point at, std::shared_ptr<void> owner, Fire fire);
    // The entry will not fire; its owner is let go. Nothing when it is not linked.
    void Unlink(Entry &entry);

private:
    using Timer = asio::basic_waitable_timer<Clock, asio::wait_traits<Clock>,
        asio::io_context::executor_type>;

    void shutdown() override;
    void Detach(Entry &entry);
    void Arm(std::uint64_t tick);
    void OnTimer(unsigned serial);
    void ArmForNext();

    std::array<Entry *, kSlots> m_slots {};
    std::size_t m_linked = 0;
    std::uint64_t m_done = 0; // every tick up to this one has been fired
    std::uint64_t m_wakeTick = 0; // the tick the timer waits for; 0: no wait under way
    unsigned m_serial = 0;
    Timer m_timer;
    std::vector<std::pair<Entry *, std::shared_ptr<void>>> m_due; // reused by each wake-up
};

} // namespace session
