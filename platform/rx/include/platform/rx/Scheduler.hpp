#pragma once
// Where and when operators run their work. Time is the platform clock's time
// since its epoch; delayed work never runs inside the call that schedules it.
#include <chrono>
#include <functional>
#include <memory>

#include "platform/rx/Disposable.hpp"

namespace platform::rx {

using Duration = std::chrono::nanoseconds;

class Scheduler {
public:
    virtual ~Scheduler() = default;

    /// The current time of the scheduler's clock.
    virtual Duration now() const = 0;
    /// Runs `work` on the scheduler (possibly at once, see the scheduler).
    /// Disposing the result before it ran keeps it from running.
    virtual Disposable schedule(std::function<void()> work) = 0;
    /// Runs `work` on the scheduler once `delay` has passed on its clock.
    virtual Disposable scheduleAfter(Duration delay, std::function<void()> work) = 0;
};

using SchedulerPtr = std::shared_ptr<Scheduler>;

}  // namespace platform::rx
