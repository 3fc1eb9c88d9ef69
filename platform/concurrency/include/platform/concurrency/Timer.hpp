#pragma once
// A timer on the main run loop (every timer runs there). A repeating timer
// fires every interval from its first fire date (missed fires are skipped);
// a one-shot timer invalidates itself after firing. While valid, the run loop
// keeps the timer and its target alive, as on the device; invalidate() lets
// them go.
//
//   auto t = Timer::scheduledTimer(1.0, true, [](Timer& timer) { ... });
//   t->invalidate();
#include <any>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/concurrency/Clock.hpp"
#include "platform/concurrency/TimerHandle.hpp"

namespace platform {

class Timer : public std::enable_shared_from_this<Timer> {
    struct Private {};

public:
    using Block = std::function<void(Timer&)>;

    /// Creates a timer and schedules it on the main run loop.
    static std::shared_ptr<Timer> scheduledTimer(double interval, bool repeats, Block block);
    /// The target/selector form: the timer retains `target` while valid.
    static std::shared_ptr<Timer> scheduledTimer(double interval, std::shared_ptr<void> target, Block block,
                                                 std::any userInfo, bool repeats);
    /// Creates a timer that runs once added to the run loop (RunLoop::add).
    static std::shared_ptr<Timer> make(double interval, bool repeats, Block block);

    Timer(Private, double interval, bool repeats, Block block);

    /// Runs the block now. A one-shot timer is then invalidated; a repeating
    /// one keeps its schedule.
    void fire();
    void invalidate();
    bool isValid() const;
    /// Seconds between fires (0 for a one-shot timer, as the platform says).
    double timeInterval() const noexcept { return repeats_ ? interval_ : 0; }
    Clock::time_point fireDate() const;
    const std::any& userInfo() const noexcept { return userInfo_; }

    /// Internal: arms the timer on the clock (RunLoop::add).
    void schedule();

private:
    void armLocked();
    void onDue(unsigned long long generation);

    const double interval_;
    const bool repeats_;
    mutable std::mutex mutex_;
    Block block_;
    std::shared_ptr<void> target_;
    std::any userInfo_;
    Clock::time_point fireDate_{};
    TimerHandle armed_;
    unsigned long long generation_ = 0;
    bool valid_ = true;
    bool scheduled_ = false;
};

}  // namespace platform
