#pragma once
// A type-erased scheduler: what the storages receive from their owners.
// `AnyScheduler::on(queue)` runs actions as blocks of a dispatch queue,
// `AnyScheduler::on(executor)` as jobs of an executor; `AnyScheduler(scheduler)`
// wraps any other scheduler (for example a test scheduler).
#include <memory>

#include "platform/combine/Scheduler.hpp"
#include "platform/concurrency/Executor.hpp"

namespace platform {
class DispatchQueue;
}

namespace platform::combine {

class AnyScheduler {
public:
    explicit AnyScheduler(std::shared_ptr<Scheduler> scheduler) : scheduler_(std::move(scheduler)) {}

    /// Actions become blocks of `queue` (async; dated ones once the platform
    /// clock reaches their date), in the order they were scheduled.
    static AnyScheduler on(std::shared_ptr<DispatchQueue> queue);
    /// Actions become jobs of `executor`, in the order they were scheduled.
    static AnyScheduler on(std::shared_ptr<Executor> executor);

    Clock::time_point now() const { return scheduler_->now(); }
    void schedule(Scheduler::Action action) const { scheduler_->schedule(std::move(action)); }
    void schedule(Clock::time_point date, Scheduler::Action action) const {
        scheduler_->schedule(date, std::move(action));
    }
    const std::shared_ptr<Scheduler>& base() const noexcept { return scheduler_; }

private:
    std::shared_ptr<Scheduler> scheduler_;
};

}  // namespace platform::combine
