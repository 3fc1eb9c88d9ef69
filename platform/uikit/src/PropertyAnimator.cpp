/*
 * Runs animation closures through detail::runLogged and follows their progress by the clock.
 * Starting applies the stored closures and arms a timer for the time left; pausing stores the
 * fraction reached, and continuing arms a new timer from there. Stopping either drops the animator
 * back to inactive or leaves it stopped until finishAnimation picks an end position. The timers
 * hold weak references, so the animator must be owned by a shared_ptr for them to reach it.
 */
#include "platform/uikit/PropertyAnimator.hpp"

#include <algorithm>

#include "AnimationContext.hpp"
#include "MainThread.hpp"

namespace platform::ui {

PropertyAnimator::PropertyAnimator(double duration, AnimationCurve curve, std::function<void()> animations)
    : duration_(duration), curve_(curve) {
    if (animations) animations_.push_back(std::move(animations));
}

PropertyAnimator::PropertyAnimator(double duration, double dampingRatio, std::function<void()> animations)
    : duration_(duration), damping_(dampingRatio) {
    if (animations) animations_.push_back(std::move(animations));
}

PropertyAnimator::~PropertyAnimator() {
    if (timer_) std::static_pointer_cast<detail::ScheduledCall>(timer_)->cancel();
}

void PropertyAnimator::addAnimations(std::function<void()> animations, double) {
    if (!animations) return;
    if (state_ == AnimatingState::active) {
        // The id returned here is not kept, so logId_ goes on naming the record of the main
        // animations.
        detail::runLogged({}, animations);  // joins at once
        return;
    }
    animations_.push_back(std::move(animations));
}

void PropertyAnimator::addCompletion(std::function<void(AnimatingPosition)> completion) {
    if (completion) completions_.push_back(std::move(completion));
}

void PropertyAnimator::applyPending() {
    AnimationRecord record;
    record.kind = "propertyAnimator";
    record.duration = duration_;
    record.curve = curve_;
    record.dampingRatio = damping_;
    // Moved to a local list first, so each closure runs once and one that adds further animations
    // does not disturb the loop.
    auto animations = std::move(animations_);
    animations_.clear();
    logId_ = detail::runLogged(std::move(record), [&] {
        for (auto& a : animations) a();
    });
}

void PropertyAnimator::startAnimation() { startAnimation(0); }

void PropertyAnimator::startAnimation(double afterDelay) {
    detail::checkMainThread("PropertyAnimator.startAnimation");
    if (running_ || state_ == AnimatingState::stopped) return;
    // Only an inactive animator applies its closures. Starting a paused one just resumes it with
    // the time that is left.
    const bool fresh = state_ == AnimatingState::inactive;
    state_ = AnimatingState::active;
    if (fresh && afterDelay > 0) {
        // The animations begin when the delay has passed: until then the
        // properties keep their values.
        deferred_ = true;
        running_ = true;
        // A start time in the future keeps fractionComplete at the stored fraction until the delay
        // is over.
        startedAt_ = detail::now() + afterDelay;
        std::weak_ptr<PropertyAnimator> weak = weak_from_this();
        timer_ = detail::scheduleUIActivity(afterDelay, [weak] {
            auto self = weak.lock();
            if (!self) return;
            self->timer_.reset();
            self->applyDeferred();
            self->arm(0, (1 - self->fraction_) * self->duration_);
        });
        return;
    }
    if (fresh) applyPending();
    arm(afterDelay, (1 - fraction_) * duration_);
}

void PropertyAnimator::applyDeferred() {
    if (!deferred_) return;
    deferred_ = false;
    applyPending();
}

// The remaining time is measured at normal speed and divided by speed_. With 1.5 seconds left and
// a speed of 0.5, the timer fires after 3. An earlier timer is cancelled first, so two cannot both
// end the animation.
void PropertyAnimator::arm(double delay, double remaining) {
    if (timer_) std::static_pointer_cast<detail::ScheduledCall>(timer_)->cancel();
    running_ = true;
    startedAt_ = detail::now() + delay;
    std::weak_ptr<PropertyAnimator> weak = weak_from_this();
    timer_ = detail::scheduleUIActivity(delay + remaining / speed_, [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->timer_.reset();
        self->running_ = false;
        self->fraction_ = 1;
        // The animator then stays active at fraction 1 and its completions do not run, so it can
        // still be scrubbed or stopped.
        if (self->pausesOnCompletion) return;
        self->complete(AnimatingPosition::end);
    });
}

void PropertyAnimator::pauseAnimation() {
    if (state_ == AnimatingState::stopped) return;
    applyDeferred();
    if (state_ == AnimatingState::inactive) {
        applyPending();
        state_ = AnimatingState::active;
    }
    // Read before running_ is cleared: once it is false, fractionComplete returns the old stored
    // value and the progress since the start would be lost.
    if (running_) fraction_ = fractionComplete();
    running_ = false;
    if (timer_) std::static_pointer_cast<detail::ScheduledCall>(timer_)->cancel();
    timer_.reset();
}

void PropertyAnimator::continueAnimation(double durationFactor) {
    if (state_ != AnimatingState::active || running_) return;
    // The factor stretches the time left: 2 gives a speed of 0.5. Zero or a negative factor means
    // normal speed.
    speed_ = durationFactor > 0 ? 1 / durationFactor : 1;
    arm(0, (1 - fraction_) * duration_);
}

void PropertyAnimator::stopAnimation(bool withoutFinishing) {
    if (state_ != AnimatingState::active) return;
    if (deferred_) {
        // Stopped before it began: nothing was applied; finishing by hand
        // applies it first.
        if (withoutFinishing) {
            deferred_ = false;
            animations_.clear();
        } else {
            applyDeferred();
        }
    }
    if (running_) fraction_ = fractionComplete();
    running_ = false;
    if (timer_) std::static_pointer_cast<detail::ScheduledCall>(timer_)->cancel();
    timer_.reset();
    // Stopped accepts only finishAnimation, which runs the completions; inactive skips them and
    // allows a new start.
    state_ = withoutFinishing ? AnimatingState::inactive : AnimatingState::stopped;
    if (withoutFinishing) AnimationLog::markFinished(logId_, false);
}

void PropertyAnimator::finishAnimation(AnimatingPosition position) {
    if (state_ != AnimatingState::stopped) return;
    complete(position);
}

void PropertyAnimator::complete(AnimatingPosition position) {
    state_ = AnimatingState::inactive;
    running_ = false;
    AnimationLog::markFinished(logId_, position == AnimatingPosition::end);
    // The loop runs over a copy, so a completion may add another, and keep holds the animator
    // alive if a completion lets go of the last reference to it.
    auto completions = completions_;
    auto keep = weak_from_this().lock();
    for (auto& c : completions) c(position);
}

double PropertyAnimator::fractionComplete() const {
    // Also guards the division below against a duration of zero. With a duration of 2, a stored
    // fraction of 0.25 and a speed of 0.5, one second adds 0.25 and gives 0.5.
    if (!running_ || duration_ <= 0) return fraction_;
    const double elapsed = std::max(0.0, detail::now() - startedAt_) * speed_;
    return std::clamp(fraction_ + elapsed / duration_, 0.0, 1.0);
}

void PropertyAnimator::setFractionComplete(double fraction) {
    if (running_) return;  // only a paused animator can be scrubbed
    // Scrubbing needs the animations applied, so an animator that has not started is made active
    // first, without a timer.
    applyDeferred();
    if (state_ == AnimatingState::inactive) {
        applyPending();
        state_ = AnimatingState::active;
    }
    fraction_ = std::clamp(fraction, 0.0, 1.0);
}

}  // namespace platform::ui
