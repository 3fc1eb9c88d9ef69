/*
 * Admits jobs in submission order and hands them to the global pool, holding back whatever a
 * barrier must wait for. Both a new submission and a finished job pump the queue, so progress
 * needs no thread of its own.
 */
#include "BarrierGate.hpp"

#include <vector>

#include "ExecutionScope.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"

namespace platform::detail {

void BarrierGate::submit(Job job, bool barrier) {
    std::unique_lock lock(mutex_);
    pending_.push_back(Item{std::move(job), barrier});
    pumpLocked(lock);
}

void BarrierGate::pumpLocked(std::unique_lock<std::mutex>& lock) {
    std::vector<Item> admitted;
    while (!pending_.empty() && !barrierRunning_) {
        // With a, b, barrier, c pending, a and b are admitted together and running_ becomes 2; the
        // barrier waits for 0, and c stays behind it.
        if (pending_.front().barrier && running_ > 0) break;
        Item item = std::move(pending_.front());
        pending_.pop_front();
        ++running_;
        bool barrier = item.barrier;
        if (barrier) barrierRunning_ = true;
        admitted.push_back(std::move(item));
        if (barrier) break;
    }
    lock.unlock();
    auto self = std::static_pointer_cast<BarrierGate>(shared_from_this());
    for (auto& item : admitted) {
        GlobalExecutor::shared().submit(
            [self, job = std::move(item.job), barrier = item.barrier]() mutable {
                // Declared before scope, so it is destroyed after it, and also when the job
                // throws; otherwise running_ would stay raised and block later barriers.
                struct Done {
                    BarrierGate* gate;
                    bool barrier;
                    ~Done() { gate->finished(barrier); }
                } done{self.get(), barrier};
                ExecutionScope scope(self.get(), barrier);
                job();
            },
            this);
    }
}

void BarrierGate::finished(bool barrier) {
    std::unique_lock lock(mutex_);
    --running_;
    if (barrier) barrierRunning_ = false;
    pumpLocked(lock);
}

}  // namespace platform::detail
