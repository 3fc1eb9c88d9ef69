#pragma once
// The handle of one callback scheduled on the Clock. Copies refer to the same
// callback; dropping every copy does not cancel it.
#include <memory>

#include "platform/concurrency/Clock.hpp"

namespace platform {

namespace detail {
struct TimerEntry;
}

class TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<detail::TimerEntry> entry) : entry_(std::move(entry)) {}

    /// Stops the callback if it has not started yet and releases it. Returns
    /// true when this call stopped it. Idempotent; safe from any thread.
    bool cancel() noexcept;
    /// Neither fired nor cancelled.
    bool isPending() const noexcept;
    Clock::time_point deadline() const noexcept;
    explicit operator bool() const noexcept { return entry_ != nullptr; }

private:
    std::shared_ptr<detail::TimerEntry> entry_;
};

}  // namespace platform
