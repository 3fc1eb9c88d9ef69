#pragma once
// Custom presentation and dismissal transitions: a transitioning delegate
// hands out an animator (duration and animation) and optionally an
// interaction controller that drives the animation by percent. The
// animations an animator starts inside an interactive transition hold still
// until the interaction finishes (they complete over the rest of their
// duration) or cancels (the animated properties return to where they were
// and the animations complete over the part already done).
#include <memory>
#include <vector>

#include "platform/uikit/Rect.hpp"

namespace platform::ui {

class View;
class ViewController;

enum class TransitionContextKey { from, to };

class ViewControllerContextTransitioning {
public:
    virtual ~ViewControllerContextTransitioning() = default;
    virtual ViewController* viewController(TransitionContextKey key) const = 0;
    virtual View* view(TransitionContextKey key) const = 0;
    virtual View& containerView() const = 0;
    virtual bool isAnimated() const = 0;
    virtual bool isInteractive() const = 0;
    virtual bool transitionWasCancelled() const = 0;
    virtual Rect initialFrame(const ViewController& controller) const = 0;
    virtual Rect finalFrame(const ViewController& controller) const = 0;
    /// Ends the transition: true when it completed, false when cancelled.
    virtual void completeTransition(bool didComplete) = 0;
    virtual void updateInteractiveTransition(double percentComplete) = 0;
    virtual void finishInteractiveTransition() = 0;
    virtual void cancelInteractiveTransition() = 0;
};

class ViewControllerAnimatedTransitioning {
public:
    virtual ~ViewControllerAnimatedTransitioning() = default;
    virtual double transitionDuration(const ViewControllerContextTransitioning* context) const = 0;
    virtual void animateTransition(ViewControllerContextTransitioning& context) = 0;
    virtual void animationEnded(bool transitionCompleted) {}
};

class ViewControllerInteractiveTransitioning {
public:
    virtual ~ViewControllerInteractiveTransitioning() = default;
    virtual void startInteractiveTransition(ViewControllerContextTransitioning& context) = 0;
};

/// Drives an animator's animations by percent: update, then finish or cancel.
class PercentDrivenInteractiveTransition : public ViewControllerInteractiveTransitioning {
public:
    void startInteractiveTransition(ViewControllerContextTransitioning& context) override;
    void update(double percentComplete);
    void finish();
    void cancel();
    double percentComplete() const { return percent_; }
    double duration() const { return duration_; }
    double completionSpeed = 1;
    /// Whether a transition is being driven.
    bool isActive() const { return context_ != nullptr; }

private:
    friend class PresentationManager;
    friend class TransitionContext;
    ViewControllerContextTransitioning* context_ = nullptr;
    double percent_ = 0;
    double duration_ = 0;
};

class ViewControllerTransitioningDelegate {
public:
    virtual ~ViewControllerTransitioningDelegate() = default;
    virtual std::shared_ptr<ViewControllerAnimatedTransitioning> animationControllerForPresented(
        ViewController& presented, ViewController& presenting) {
        return nullptr;
    }
    virtual std::shared_ptr<ViewControllerAnimatedTransitioning> animationControllerForDismissed(
        ViewController& dismissed) {
        return nullptr;
    }
    virtual std::shared_ptr<ViewControllerInteractiveTransitioning> interactionControllerForPresentation(
        ViewControllerAnimatedTransitioning& animator) {
        return nullptr;
    }
    virtual std::shared_ptr<ViewControllerInteractiveTransitioning> interactionControllerForDismissal(
        ViewControllerAnimatedTransitioning& animator) {
        return nullptr;
    }
};

}  // namespace platform::ui
