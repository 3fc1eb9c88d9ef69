/*
 * Repeats a handler on a queue by arming one clock timer at a time. A fire works out the next
 * deadline, arms it and then posts the handler to the queue, so the handler's own running time
 * does not shift the schedule. Suspending, rescheduling and cancelling disarm the clock timer and
 * advance a generation number, which makes a callback already on its way harmless.
 */
#include "platform/concurrency/DispatchSourceTimer.hpp"

#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Fatal.hpp"

namespace platform {

std::shared_ptr<DispatchSourceTimer> DispatchSourceTimer::make(DispatchQueue& queue) {
    return std::make_shared<DispatchSourceTimer>(Private{}, queue.shared_from_this());
}

DispatchSourceTimer::DispatchSourceTimer(Private, std::shared_ptr<DispatchQueue> queue) : queue_(std::move(queue)) {}

void DispatchSourceTimer::schedule(DispatchTime deadline, DispatchTimeInterval repeating, DispatchTimeInterval) {
    std::lock_guard lock(mutex_);
    if (cancelled_) return;
    deadline_ = deadline;
    interval_ = repeating;
    ++generation_;
    // The cancel fails if the clock has already claimed the entry; that callback still reaches
    // fire, where its old generation turns it away.
    armed_.cancel();
    if (suspendCount_ == 0) armLocked();
}

void DispatchSourceTimer::schedule(DispatchTime deadline, double repeatingSeconds) {
    schedule(deadline, DispatchTimeInterval::fromSeconds(repeatingSeconds));
}

void DispatchSourceTimer::setEventHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    if (!cancelled_) handler_ = std::move(handler);
}

void DispatchSourceTimer::setCancelHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    if (!cancelled_) cancelHandler_ = std::move(handler);
}

void DispatchSourceTimer::resume() {
    std::lock_guard lock(mutex_);
    if (cancelled_) return;
    if (suspendCount_ == 0) fatalError("DispatchSourceTimer.resume: over-resume of a timer source");
    // Suspensions nest: after two suspends only the second resume arms the timer again, using the
    // stored deadline.
    if (--suspendCount_ == 0) armLocked();
}

void DispatchSourceTimer::suspend() {
    std::lock_guard lock(mutex_);
    if (cancelled_) return;
    ++suspendCount_;
    ++generation_;
    armed_.cancel();
}

void DispatchSourceTimer::cancel() {
    // Declared outside the locked block, so the old event handler and its captures are destroyed
    // after the mutex is released.
    std::function<void()> handler;
    std::function<void()> cancelHandler;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_) return;
        cancelled_ = true;
        ++generation_;
        armed_.cancel();
        handler.swap(handler_);
        cancelHandler.swap(cancelHandler_);
    }
    if (cancelHandler) queue_->async(std::move(cancelHandler));
}

bool DispatchSourceTimer::isCancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void DispatchSourceTimer::armLocked() {
    if (deadline_.isDistantFuture()) return;
    auto self = shared_from_this();
    auto generation = generation_;
    // The callback owns the timer, so an armed timer stays alive without outside references until
    // it fires or is disarmed.
    armed_ = Clock::schedule(deadline_.timePoint(), [self, generation] { self->fire(generation); });
}

void DispatchSourceTimer::fire(unsigned long long generation) {
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_ || cancelled_ || suspendCount_ > 0) return;
        if (interval_.isNever()) {
            // A one-shot timer has used its deadline; without this a later suspend and resume
            // would fire it again.
            deadline_ = DispatchTime::distantFuture();
        } else {
            // At least one tick, since a zero interval would divide by zero below.
            auto step = std::max<Clock::rep>(interval_.duration().count(), 1);
            auto next = deadline_.timePoint().time_since_epoch().count() + step;
            auto now = Clock::now().time_since_epoch().count();
            // Keeps to the original grid: with deadline 100, step 10 and now 135, next starts at
            // 110, gains (25 / 10 + 1) * 10 = 30 and becomes 140.
            if (next <= now) next += ((now - next) / step + 1) * step;  // skip missed fires
            deadline_ = DispatchTime{static_cast<std::uint64_t>(next)};
            armLocked();
        }
    }
    auto self = shared_from_this();
    queue_->async([self] {
        std::function<void()> handler;
        {
            std::lock_guard lock(self->mutex_);
            if (self->cancelled_) return;
            // Copied under the lock and called outside it, so the handler may itself reschedule or
            // cancel this timer.
            handler = self->handler_;
        }
        if (handler) handler();
    });
}

}  // namespace platform
