#pragma once
// Where operators such as receive(on:) run their work: a scheduler runs an
// action soon, or after a time of the platform clock.
#include <functional>

#include "platform/concurrency/Clock.hpp"

namespace platform::combine {

class Scheduler {
public:
    using Action = std::move_only_function<void()>;

    virtual ~Scheduler() = default;
    virtual Clock::time_point now() const { return Clock::now(); }
    /// Runs the action later, never inline.
    virtual void schedule(Action action) = 0;
    /// Runs the action once the platform clock reaches `date`.
    virtual void schedule(Clock::time_point date, Action action) = 0;
};

}  // namespace platform::combine
