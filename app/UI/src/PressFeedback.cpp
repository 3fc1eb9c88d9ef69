/*
 * Scales a control while it is pressed and decides whether a lifted finger counts as a tap.
 * PressableView passes its touch events on to a PressFeedback, which keeps the pressed state,
 * animates the scale and tests the finger against an area larger than the control. onPressed runs
 * only if ended() accepts the touch and the view is enabled.
 */
#include "QuorvoUI/PressFeedback.hpp"

#include "platform/uikit/ImpactFeedbackGenerator.hpp"

namespace quorvo::ui {

using platform::ui::AffineTransform;
using platform::ui::Event;
using platform::ui::ImpactFeedbackGenerator;
using platform::ui::ImpactFeedbackStyle;
using platform::ui::Point;
using platform::ui::Touches;
using platform::ui::View;

void PressFeedback::setPressed(bool pressed) {
    if (pressed == pressed_) return;
    pressed_ = pressed;
    control_.setTransform(pressed ? AffineTransform::scale(scale_, scale_) : AffineTransform::identity());
}

void PressFeedback::animatePressed(bool pressed) {
    View::animate(0.1, [this, pressed] { setPressed(pressed); });
}

bool PressFeedback::withinHitArea(const View& view, Point location, bool pressed) {
    // The margin is wider once pressed, so a finger wavering near the edge doesn't flip the state.
    // On a control 100 points wide, x = 120 still counts while pressed (limit 130) but not before
    // (limit 110).
    const double margin = pressed ? 30 : 10;
    return view.bounds().insetBy(-margin, -margin).contains(location);
}

void PressFeedback::moved(const Touches& touches) {
    auto location = firstTouchLocation(touches, control_);
    if (!location) return;
    animatePressed(withinHitArea(*location));
}

bool PressFeedback::ended(const Touches& touches) {
    auto location = firstTouchLocation(touches, control_);
    // Read before the release, because animatePressed(false) clears pressed_ and the narrower
    // margin could then apply.
    const bool wasPressed = pressed_;
    animatePressed(false);
    return location && withinHitArea(*location, wasPressed);
}

void PressableView::touchesBegan(const Touches& touches, const Event& event) {
    View::touchesBegan(touches, event);
    if (!isEnabled) return;
    press_.began();
    if (options_.haptic) ImpactFeedbackGenerator(ImpactFeedbackStyle::light).impactOccurred();
}

void PressableView::touchesMoved(const Touches& touches, const Event& event) {
    View::touchesMoved(touches, event);
    if (isEnabled) press_.moved(touches);
    else if (options_.releaseOnDisabledMove) press_.animatePressed(false);
}

void PressableView::touchesEnded(const Touches& touches, const Event& event) {
    View::touchesEnded(touches, event);
    // ended() stands first so that the release runs even when the view is disabled or has no
    // onPressed.
    if (press_.ended(touches) && isEnabled && onPressed) onPressed();
}

void PressableView::touchesCancelled(const Touches& touches, const Event& event) {
    View::touchesCancelled(touches, event);
    press_.cancelled();
}

std::optional<Point> firstTouchLocation(const Touches& touches, const View& view) {
    for (const auto& touch : touches)
        if (touch) return touch->location(&view);
    return std::nullopt;
}

}  // namespace quorvo::ui
