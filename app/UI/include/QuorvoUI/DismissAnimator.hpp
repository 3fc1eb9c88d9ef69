#pragma once
// The dismissal in which a presented screen slides down off the screen:
// its view's frame moves to (0, screen height) with the screen's size over
// 0.6 s, and the transition completes when that animation ends (as finished
// unless the transition was cancelled). A context without a "from"
// controller is left untouched.
#include "platform/uikit/ViewControllerTransitioning.hpp"

namespace quorvo::ui {

class DismissAnimator : public platform::ui::ViewControllerAnimatedTransitioning {
public:
    static constexpr double duration = 0.6;

    double transitionDuration(const platform::ui::ViewControllerContextTransitioning* context) const override;
    void animateTransition(platform::ui::ViewControllerContextTransitioning& context) override;
};

}  // namespace quorvo::ui
