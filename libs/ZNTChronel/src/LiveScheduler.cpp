/*
 * Turns scheduling calls into work on one dispatch queue: single actions are submitted to it
 * directly, while each repeating action gets its own timer. Delays count from the moment of the
 * call.
 */
#include "ZNTChronel/LiveScheduler.hpp"

#include "platform/concurrency/DispatchSourceTimer.hpp"

namespace zntchronel {

// The queue must already be owned by a shared pointer.
LiveScheduler::LiveScheduler(platform::DispatchQueue& queue) : queue_(queue.shared_from_this()) {}

platform::DispatchTime LiveScheduler::now() const { return platform::DispatchTime::now(); }

void LiveScheduler::schedule(Action action) { queue_->async(std::move(action)); }

void LiveScheduler::schedule(platform::DispatchTimeInterval delay, Action action) {
    queue_->asyncAfter(platform::DispatchTime::now() + delay, std::move(action));
}

Scheduler::Cancel LiveScheduler::schedule(platform::DispatchTimeInterval delay,
                                          platform::DispatchTimeInterval interval, RepeatingAction action) {
    auto timer = platform::DispatchSourceTimer::make(*queue_);
    Cancel cancel = [timer] { timer->cancel(); };
    timer->schedule(platform::DispatchTime::now() + delay, interval, platform::DispatchTimeInterval::nanoseconds(0));
    timer->setEventHandler([action = std::move(action), cancel] { action(cancel); });
    // Started last, so the timer cannot fire before its times and handler are set.
    timer->resume();
    return cancel;
}

}  // namespace zntchronel
