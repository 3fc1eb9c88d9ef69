#include "QuorvoUI/PressFeedback.hpp"

namespace quorvo::ui {

using platform::ui::AffineTransform;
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
    const bool wasPressed = pressed_;
    animatePressed(false);
    return location && withinHitArea(*location, wasPressed);
}

std::optional<Point> firstTouchLocation(const Touches& touches, const View& view) {
    for (const auto& touch : touches)
        if (touch) return touch->location(&view);
    return std::nullopt;
}

}  // namespace quorvo::ui
