/*
 * Animates a dismissal by sliding the departing controller's view down off the screen, then tells
 * the transition context how it ended.
 */
#include "QuorvoUI/DismissAnimator.hpp"

#include "platform/uikit/Screen.hpp"
#include "platform/uikit/View.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::ui {

double DismissAnimator::transitionDuration(const platform::ui::ViewControllerContextTransitioning*) const {
    return duration;
}

void DismissAnimator::animateTransition(platform::ui::ViewControllerContextTransitioning& context) {
    platform::ui::ViewController* from = context.viewController(platform::ui::TransitionContextKey::from);
    if (from == nullptr) return;
    const platform::ui::Rect screen = platform::ui::Screen::bounds();
    // The top edge is placed at the screen's height: on a 375 by 667 screen the view ends at y
    // 667, just below the visible area.
    const platform::ui::Rect finalFrame{0, screen.size.height, screen.size.width, screen.size.height};
    auto view = from->view();
    auto* transition = &context;
    // A cancelled transition is reported as not completed.
    platform::ui::View::animate(
        transitionDuration(&context), [view, finalFrame] { view->setFrame(finalFrame); },
        [transition](bool) { transition->completeTransition(!transition->transitionWasCancelled()); });
}

}  // namespace quorvo::ui
