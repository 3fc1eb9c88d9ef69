/*
 * Adapts an Executor or a DispatchQueue to the Scheduler interface and wraps the result in an
 * AnyScheduler. Immediate actions go straight into the target's queue, while dated ones wait on
 * the platform clock first and are then queued in the same way.
 */
#include "platform/combine/AnyScheduler.hpp"

#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/TimerHandle.hpp"

namespace platform::combine {
namespace {

class ExecutorScheduler final : public Scheduler {
public:
    explicit ExecutorScheduler(std::shared_ptr<Executor> executor) : executor_(std::move(executor)) {}

    void schedule(Action action) override { executor_->enqueue(std::move(action)); }

    void schedule(Clock::time_point date, Action action) override {
        // Captures the executor itself, not this, so the adapter may be destroyed before the date.
        // The lambda is mutable because the move-only action has to be moved out of it. The date
        // fixes when the action is queued; it may run later if the executor is busy.
        Clock::schedule(date, [executor = executor_, action = std::move(action)]() mutable {
            executor->enqueue(std::move(action));
        });
    }

private:
    std::shared_ptr<Executor> executor_;
};

class DispatchQueueScheduler final : public Scheduler {
public:
    explicit DispatchQueueScheduler(std::shared_ptr<DispatchQueue> queue) : queue_(std::move(queue)) {}

    void schedule(Action action) override { queue_->async(std::move(action)); }

    void schedule(Clock::time_point date, Action action) override {
        // The queue is kept alive by the capture until the clock fires.
        Clock::schedule(date, [queue = queue_, action = std::move(action)]() mutable {
            queue->async(std::move(action));
        });
    }

private:
    std::shared_ptr<DispatchQueue> queue_;
};

}  // namespace

AnyScheduler AnyScheduler::on(std::shared_ptr<DispatchQueue> queue) {
    return AnyScheduler(std::make_shared<DispatchQueueScheduler>(std::move(queue)));
}

AnyScheduler AnyScheduler::on(std::shared_ptr<Executor> executor) {
    return AnyScheduler(std::make_shared<ExecutorScheduler>(std::move(executor)));
}

}  // namespace platform::combine
