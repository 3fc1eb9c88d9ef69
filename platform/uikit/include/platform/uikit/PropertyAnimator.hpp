#pragma once
// A property animator on the platform clock. Starting it applies its
// animations (the end values, logged as "propertyAnimator"); while it runs,
// fractionComplete follows the clock; pausing freezes it; the completions
// run with the end position when the clock passes the rest of the duration,
// or with the given position when stopped and finished by hand.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/uikit/AnimationOptions.hpp"

namespace platform::ui {

enum class AnimatingPosition { end = 0, start = 1, current = 2 };
enum class AnimatingState { inactive = 0, active = 1, stopped = 2 };

class PropertyAnimator : public std::enable_shared_from_this<PropertyAnimator> {
public:
    PropertyAnimator(double duration, AnimationCurve curve, std::function<void()> animations = {});
    /// The spring form.
    PropertyAnimator(double duration, double dampingRatio, std::function<void()> animations = {});
    ~PropertyAnimator();

    void addAnimations(std::function<void()> animations, double delayFactor = 0);
    void addCompletion(std::function<void(AnimatingPosition)> completion);

    void startAnimation();
    /// Begins after the delay: the animations apply when it has passed
    /// (pausing, scrubbing or stopping to finish applies them at once).
    void startAnimation(double afterDelay);
    void pauseAnimation();
    /// true: ends at once without completions (inactive); false: stopped,
    /// waiting for finishAnimation.
    void stopAnimation(bool withoutFinishing);
    void finishAnimation(AnimatingPosition position);
    /// Resumes a paused animator over the remaining time times the factor.
    void continueAnimation(double durationFactor = 1);

    double fractionComplete() const;
    void setFractionComplete(double fraction);
    AnimatingState state() const { return state_; }
    bool isRunning() const { return running_; }
    double duration() const { return duration_; }
    bool isReversed = false;
    bool isInterruptible = true;
    bool pausesOnCompletion = false;

private:
    void arm(double delay, double remaining);
    void complete(AnimatingPosition position);
    void applyPending();
    void applyDeferred();

    double duration_;
    AnimationCurve curve_ = AnimationCurve::easeInOut;
    std::optional<double> damping_;
    std::vector<std::function<void()>> animations_;
    std::vector<std::function<void(AnimatingPosition)>> completions_;
    AnimatingState state_ = AnimatingState::inactive;
    bool running_ = false;
    double fraction_ = 0;      // at the last pause or start
    double startedAt_ = 0;     // platform time when running from fraction_
    double speed_ = 1;         // 1 / duration factor
    std::shared_ptr<void> timer_;
    std::uint64_t logId_ = 0;
    bool deferred_ = false;    // started with a delay that has not passed yet
};

}  // namespace platform::ui
