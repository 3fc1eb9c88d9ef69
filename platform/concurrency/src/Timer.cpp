/*
 * Fires a block on the main executor at a set time, once or repeatedly. schedule sets the first
 * fire date and armLocked asks Clock for a wake-up, which queues onDue on the main executor; onDue
 * runs the block and either invalidates the timer or arms the next round. Blocks are copied under
 * the mutex and called outside it, so they may call back into the timer, even to invalidate it.
 */
#include "platform/concurrency/Timer.hpp"

#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/RunLoop.hpp"

namespace platform {
namespace {
// The platform's floor for a non-positive interval: 0.1 ms.
constexpr double kMinimumInterval = 0.0001;
}  // namespace

std::shared_ptr<Timer> Timer::make(double interval, bool repeats, Block block) {
    return std::make_shared<Timer>(Private{}, interval, repeats, std::move(block));
}

std::shared_ptr<Timer> Timer::scheduledTimer(double interval, bool repeats, Block block) {
    auto timer = make(interval, repeats, std::move(block));
    timer->schedule();
    return timer;
}

std::shared_ptr<Timer> Timer::scheduledTimer(double interval, std::shared_ptr<void> target, Block block,
                                             std::any userInfo, bool repeats) {
    auto timer = make(interval, repeats, std::move(block));
    {
        std::lock_guard lock(timer->mutex_);
        timer->target_ = std::move(target);
        timer->userInfo_ = std::move(userInfo);
    }
    timer->schedule();
    return timer;
}

// A NaN interval also fails the comparison and gets the minimum, while a positive interval below
// the minimum is kept.
Timer::Timer(Private, double interval, bool repeats, Block block)
    : interval_(interval > 0 ? interval : kMinimumInterval), repeats_(repeats), block_(std::move(block)) {}

void Timer::schedule() {
    std::lock_guard lock(mutex_);
    // Scheduling takes effect once, so adding a timer from scheduledTimer to a run loop does not
    // arm it twice.
    if (!valid_ || scheduled_) return;
    scheduled_ = true;
    fireDate_ = Clock::now() + Clock::fromSeconds(interval_);
    armLocked();
}

void Timer::armLocked() {
    auto self = shared_from_this();
    // invalidate raises the generation, so a job already queued on the main executor recognises
    // itself as stale in onDue.
    auto generation = generation_;
    armed_ = Clock::schedule(fireDate_, [self, generation] {
        MainExecutor::shared().enqueue([self, generation] { self->onDue(generation); });
    });
}

void Timer::onDue(unsigned long long generation) {
    Block block;
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_ || !valid_) return;
        block = block_;
    }
    if (block) block(*this);
    if (!repeats_) {
        invalidate();
        return;
    }
    std::lock_guard lock(mutex_);
    // Tested again because the block may have invalidated the timer while the lock was free.
    if (generation != generation_ || !valid_) return;
    auto step = Clock::fromSeconds(interval_);
    auto next = fireDate_ + step;
    auto now = Clock::now();
    // With a 1 s step, a fire date of 10 s and now at 13.5 s, next is 11 s; 2.5 s / 1 s truncates
    // to 2, plus 1 gives 3 steps, so 14 s. The original rhythm is kept.
    if (next <= now) next += ((now - next) / step + 1) * step;  // skip missed fires
    fireDate_ = next;
    armLocked();
}

// Runs the block at once and leaves a repeating timer's fire date as it is.
void Timer::fire() {
    Block block;
    {
        std::lock_guard lock(mutex_);
        if (!valid_) return;
        block = block_;
    }
    if (block) block(*this);
    if (!repeats_) invalidate();
}

void Timer::invalidate() {
    // These outlive the lock, so the destructors of the block, target and user info run with the
    // mutex free.
    Block block;
    std::shared_ptr<void> target;
    std::any userInfo;
    {
        std::lock_guard lock(mutex_);
        if (!valid_) return;
        valid_ = false;
        ++generation_;
        armed_.cancel();
        block.swap(block_);
        target.swap(target_);
        userInfo.swap(userInfo_);
    }
}

bool Timer::isValid() const {
    std::lock_guard lock(mutex_);
    return valid_;
}

Clock::time_point Timer::fireDate() const {
    std::lock_guard lock(mutex_);
    return fireDate_;
}

RunLoop& RunLoop::main() {
    static RunLoop loop;
    return loop;
}

void RunLoop::add(const std::shared_ptr<Timer>& timer, Mode) {
    if (timer) timer->schedule();
}

}  // namespace platform
