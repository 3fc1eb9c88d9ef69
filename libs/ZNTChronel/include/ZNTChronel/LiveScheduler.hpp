#pragma once
// A dispatch queue as a Scheduler. Every action runs on the queue: a serial
// queue runs them one at a time in submission order, a concurrent (global)
// queue may run them at the same time. Times are the platform clock's.
//
// A repeating action runs on a dispatch timer source (no leeway) until its
// cancel function is called; the timer and its handler keep each other
// alive, so dropping the cancel function without calling it leaves the
// repetition running for the rest of the process.
#include <memory>

#include "ZNTChronel/Scheduler.hpp"
#include "platform/concurrency/DispatchQueue.hpp"

namespace zntchronel {

class LiveScheduler final : public Scheduler {
public:
    /// Keeps `queue` alive (DispatchQueue::main(), global() or a made one).
    explicit LiveScheduler(platform::DispatchQueue& queue);

    platform::DispatchTime now() const override;
    void schedule(Action action) override;
    void schedule(platform::DispatchTimeInterval delay, Action action) override;
    Cancel schedule(platform::DispatchTimeInterval delay, platform::DispatchTimeInterval interval,
                    RepeatingAction action) override;

    platform::DispatchQueue& queue() const noexcept { return *queue_; }

private:
    std::shared_ptr<platform::DispatchQueue> queue_;
};

}  // namespace zntchronel
