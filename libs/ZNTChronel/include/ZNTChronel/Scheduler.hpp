#pragma once
// Runs actions now, later or repeatedly on a timeline of the monotonic clock
// (DispatchTime: nanoseconds of uptime). LiveScheduler wraps a dispatch
// queue; TestScheduler, ImmediateScheduler and UnimplementedScheduler
// replace it in tests.
//
// A repeating action receives a cancel function each time it runs, so that
// it can stop its own repetition; the scheduling call returns the same kind
// of function. A cancel function may be called any number of times.
#include <functional>

#include "platform/concurrency/DispatchTime.hpp"
#include "platform/concurrency/DispatchTimeInterval.hpp"

namespace zntchronel {

class Scheduler {
public:
    using Action = std::function<void()>;
    using Cancel = std::function<void()>;
    using RepeatingAction = std::function<void(const Cancel&)>;

    virtual ~Scheduler() = default;

    /// The scheduler's current time.
    virtual platform::DispatchTime now() const = 0;
    /// Runs `action` as soon as possible.
    virtual void schedule(Action action) = 0;
    /// Runs `action` once after `delay`.
    virtual void schedule(platform::DispatchTimeInterval delay, Action action) = 0;
    /// Runs `action` after `delay` and then every `interval` until cancelled.
    virtual Cancel schedule(platform::DispatchTimeInterval delay, platform::DispatchTimeInterval interval,
                            RepeatingAction action) = 0;
};

}  // namespace zntchronel
