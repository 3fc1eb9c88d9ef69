#pragma once
// A Scheduler with a virtual clock that moves only when the test advances it.
// Nothing runs when it is scheduled: actions run inside advance(), and in
// advanceToNext() and run(), which are built on it, synchronously on the
// calling thread, in order of time and, at equal times, of scheduling (a
// repeating action keeps the place of the call that created it for all its
// occurrences). The clock starts at 1 ns.
//
// Actions may schedule further actions or advance the scheduler again; an
// action scheduled for the current time from inside a run still runs within
// the same advance. A delay that is negative is due at once (the current
// time); a repeating action needs a positive interval (or never, which makes
// it run once).
//
// Create it with make(): the cancel functions hold the scheduler weakly, and
// repeating actions stop adding occurrences once it is gone. Not thread-safe.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ZNTChronel/Scheduler.hpp"

namespace zntchronel {

class TestScheduler final : public Scheduler, public std::enable_shared_from_this<TestScheduler> {
    struct Private {};

public:
    struct Item {
        std::uint64_t sequence;
        platform::DispatchTime time;
        std::function<void()> action;
    };

    static std::shared_ptr<TestScheduler> make();
    explicit TestScheduler(Private) {}

    /// The virtual clock.
    platform::DispatchTime now() const override { return currentTime_; }
    void schedule(Action action) override;
    void schedule(platform::DispatchTimeInterval delay, Action action) override;
    Cancel schedule(platform::DispatchTimeInterval delay, platform::DispatchTimeInterval interval,
                    RepeatingAction action) override;

    /// Moves the clock forward by `interval`, running every action that falls
    /// due by then (those exactly at the end included). A negative interval
    /// changes nothing.
    void advance(platform::DispatchTimeInterval interval);
    /// Advances to the time of the first pending item (in list order); false
    /// when nothing is pending.
    bool advanceToNext();
    /// Advances until nothing is pending.
    void run();

    std::uint64_t lastSequence() const noexcept { return lastSequence_; }
    const std::vector<Item>& scheduled() const noexcept { return scheduled_; }

private:
    void add(std::uint64_t sequence, platform::DispatchTime time, std::function<void()> action);
    void addOccurrence(std::uint64_t sequence, platform::DispatchTime time, platform::DispatchTimeInterval interval,
                       std::shared_ptr<const RepeatingAction> action, Cancel cancel);
    void advanceTo(platform::DispatchTime target);

    std::uint64_t lastSequence_ = 0;
    platform::DispatchTime currentTime_{1};
    std::vector<Item> scheduled_;
};

}  // namespace zntchronel
