// The timing wheel on a real io_context: entries fire in time order and never early, also a turn
// of the wheel or more away; moved and unlinked entries fire at their new time or not at all; an
// owner is held while linked and let go after; an empty wheel lets its io_context run out of work.
#include "session/deadline_wheel.h"

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

using session::DeadlineWheel;
using std::chrono::milliseconds;
using Clock = DeadlineWheel::Clock;

struct Owner
{
    int name = 0;
    DeadlineWheel::Entry entry;
    Clock::time_point due {};
    std::vector<std::pair<int, Clock::time_point>> *fired = nullptr;
    std::function<void(Owner &)> onFire;

    static void Fire(void *owner)
    {
        auto &self = *static_cast<Owner *>(owner);
        self.fired->push_back({self.name, Clock::now()});
        if (self.onFire)
            self.onFire(self);
    }
};

class Wheel : public ::testing::Test
{
protected:
    std::shared_ptr<Owner> Make(int name)
    {
        auto owner = std::make_shared<Owner>();
        owner->name = name;
        owner->fired = &fired;
        return owner;
    }
    void Link(const std::shared_ptr<Owner> &owner, Clock::duration after)
    {
        owner->due = Clock::now() + after;
        wheel.Link(owner->entry, owner->due, owner, &Owner::Fire);
    }
    std::vector<int> Names() const
    {
        std::vector<int> names;
        for (const auto &f : fired)
            names.push_back(f.first);
        return names;
    }

    asio::io_context io;
    DeadlineWheel &wheel = asio::use_service<DeadlineWheel>(io);
    std::vector<std::pair<int, Clock::time_point>> fired;
};

TEST_F(Wheel, FiresInTimeOrderAndNeverEarlyAlsoATurnAway)
{
    // One turn of the wheel is kSlots ticks: the last two wait in slots passed over before.
    const auto turn = DeadlineWheel::kTick * static_cast<Clock::rep>(DeadlineWheel::kSlots);
    std::vector<std::shared_ptr<Owner>> owners;
    const Clock::duration afters[] = {milliseconds(30), milliseconds(10), turn + milliseconds(20),
        milliseconds(20), turn - milliseconds(1)};
    for (int i = 0; i < 5; ++i) {
        owners.push_back(Make(i));
        Link(owners.back(), afters[i]);
    }
    io.run();
    EXPECT_EQ(Names(), (std::vector<int> {1, 3, 0, 4, 2}));
    for (const auto &[name, at] : fired)
        EXPECT_GE(at, owners[static_cast<std::size_t>(name)]->due) << "entry " << name;
}

TEST_F(Wheel, AMovedEntryFiresAtItsNewTimeAndAnUnlinkedOneNever)
{
    auto moved = Make(1);
    auto dropped = Make(2);
    auto kept = Make(3);
    Link(moved, milliseconds(10));
    Link(dropped, milliseconds(20));
    Link(kept, milliseconds(30));
    Link(moved, milliseconds(60)); // later than it was
    Link(kept, milliseconds(5)); // earlier than it was
    wheel.Unlink(dropped->entry);
    EXPECT_FALSE(dropped->entry.Linked());
    io.run();
    EXPECT_EQ(Names(), (std::vector<int> {3, 1}));
    EXPECT_GE(fired.back().second, moved->due);
}

TEST_F(Wheel, HoldsItsOwnersWhileLinkedOnly)
{
    std::weak_ptr<Owner> firedOwner, unlinkedOwner;
    {
        auto a = Make(1);
        auto b = Make(2);
        Link(a, milliseconds(5));
        Link(b, std::chrono::seconds(30));
        firedOwner = a;
        unlinkedOwner = b;
    }
    EXPECT_FALSE(firedOwner.expired());
    EXPECT_FALSE(unlinkedOwner.expired());
    // The first to fire ends the other's wait: an empty wheel lets io.run() return at once.
    firedOwner.lock()->onFire = [&](Owner &) { wheel.Unlink(unlinkedOwner.lock()->entry); };
    const auto start = Clock::now();
    io.run();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(Names(), (std::vector<int> {1}));
    EXPECT_TRUE(firedOwner.expired());
    EXPECT_TRUE(unlinkedOwner.expired());
}

TEST_F(Wheel, ATimeAlreadyPastFiresAtTheNextTickAlsoFromAFiring)
{
    auto owner = Make(1);
    int rounds = 0;
    owner->onFire = [&](Owner &self) {
        if (++rounds < 3)
            wheel.Link(self.entry, Clock::now() - milliseconds(100), owner, &Owner::Fire);
    };
    Link(owner, -milliseconds(5));
    const auto start = Clock::now();
    io.run();
    EXPECT_EQ(rounds, 3);
    // Placed a turn of the wheel on, the two past times would take two seconds.
    EXPECT_LT(Clock::now() - start, milliseconds(1500));
}

TEST(WheelEnd, LetsGoOfItsOwnersWhenTheContextEnds)
{
    std::weak_ptr<Owner> weak;
    std::vector<std::pair<int, Clock::time_point>> fired;
    {
        asio::io_context io;
        auto owner = std::make_shared<Owner>();
        owner->fired = &fired;
        asio::use_service<DeadlineWheel>(io).Link(
            owner->entry, Clock::now() + std::chrono::hours(1), owner, &Owner::Fire);
        weak = owner;
        owner.reset();
        EXPECT_FALSE(weak.expired());
    }
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(fired.empty());
}

} // namespace
