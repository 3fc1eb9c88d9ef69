/*
 * A round button with an arrow that shrinks under the finger and swaps the arrow for a spinner
 * while loading. make() constructs it, and setup() loads the view tree from a nib registered in
 * code, which also fills the weak outlets. The touch methods turn finger positions into
 * setPressed() calls, and touchesEnded calls onPressed. isEnabled gates both pressing and firing,
 * and setLoading() switches it.
 */
#include "QuorvoLogin/RoundedContinueButton.hpp"

#include "Placement.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/uikit/Nib.hpp"

namespace quorvo::login {

using namespace platform::ui;

namespace {

// The interface file: a clear root, the dark circular plate, the arrow in
// its middle and the hidden spinner over it.
std::vector<std::shared_ptr<View>> continueButtonNib(Responder* owner) {
    auto root = std::make_shared<View>(Rect{0, 0, 56, 56});
    auto plate = detail::placeChild<View>(*root, {0, 0, 56, 56}, "RoundedContinueButtonPlate");
    plate->setBackgroundColor(Color(0.11, 0.45, 0.95, 1));
    plate->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    auto arrow = detail::placeChild<ImageView>(*plate, {16, 16, 24, 24}, "RoundedContinueButtonArrow");
    arrow->setImage(Image::named("icnArrowRight").value_or(Image()));
    auto spinner = std::make_shared<ui::LoadingIndicator>(Rect{14, 14, 28, 28});
    spinner->setAccessibilityIdentifier("RoundedContinueButtonSpinner");
    plate->addSubview(spinner);
    // The outlets are set only when the owner is this kind of button. They are weak, so the views
    // live only as long as something holds the returned root.
    if (auto* button = dynamic_cast<RoundedContinueButton*>(owner)) {
        button->contentView = plate;
        button->arrowImageView = arrow;
        button->loadingIndicator = spinner;
    }
    return {root};
}

}  // namespace

void registerRoundedContinueButtonNib() {
    // Runs at every load, so a name already registered is left as it is.
    if (!Nib::exists(RoundedContinueButton::nibName)) Nib::registerNib(RoundedContinueButton::nibName, continueButtonNib);
}

// The way to get a usable button: the constructor alone loads no views, and setLoading() would
// then end in a fatal error for want of its outlets. Shared ownership matters as well, because
// setLoading() calls shared_from_this().
std::shared_ptr<RoundedContinueButton> RoundedContinueButton::make(Rect frame) {
    auto button = std::make_shared<RoundedContinueButton>(frame);
    button->setup();
    return button;
}

RoundedContinueButton::RoundedContinueButton(Rect frame) : View(frame) {}

std::shared_ptr<View> RoundedContinueButton::loadViewFromNib() {
    registerRoundedContinueButtonNib();
    auto views = Nib(nibName).instantiate(this);
    if (views.empty()) platform::fatalError("RoundedContinueButton: the interface file has no top-level object");
    if (views.front()) return views.front();
    return std::make_shared<View>();
}

void RoundedContinueButton::setup() {
    // Storing the root in the member keeps the tree alive; without that the weak outlets locked
    // below would already be empty.
    view = loadViewFromNib();
    view->setFrame(bounds());
    view->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    view->setUserInteractionEnabled(true);
    auto spinner = loadingIndicator.lock();
    auto content = contentView.lock();
    if (!spinner || !content) platform::fatalError("RoundedContinueButton: an outlet of the interface file is missing");
    spinner->setHidden(true);
    addSubview(view);
    // Half the width makes a square button a circle: 56 wide gives a radius of 28. The value is
    // taken once, from the frame at setup.
    content->layer().setCornerRadius(frame().size.width / 2);
}

// Works in two steps. The arrow's fade starts at once, while isEnabled and the spinner change in a
// block on the main queue, so right after the call the button still has its old enabled state.
void RoundedContinueButton::setLoading(bool loading) {
    auto spinner = loadingIndicator.lock();
    auto arrow = arrowImageView.lock();
    if (!spinner || !arrow) platform::fatalError("RoundedContinueButton: an outlet of the interface file is missing");
    std::weak_ptr<RoundedContinueButton> weak = std::static_pointer_cast<RoundedContinueButton>(shared_from_this());
    platform::DispatchQueue::main().async([weak, loading] {
        auto self = weak.lock();
        if (!self) return;
        self->isEnabled = !loading;
        if (auto indicator = self->loadingIndicator.lock()) {
            indicator->setHidden(!loading);
            indicator->setAnimating(loading);
        }
    });
    View::animate(animationDuration, [arrow, loading] { arrow->setAlpha(loading ? 0 : 1); });
}

// The tests of isPressed make repeated calls harmless, which touchesMoved relies on as it calls
// this for every movement. UIKit runs an animation block at once, so isPressed has its new value
// when this returns.
void RoundedContinueButton::setPressed(bool pressed) {
    View::animate(animationDuration, [this, pressed] {
        if (pressed && !isPressed) {
            isPressed = true;
            setTransform(AffineTransform::scale(pressedScale, pressedScale));
        } else if (!pressed && isPressed) {
            isPressed = false;
            setTransform(AffineTransform::identity());
        }
    });
}

// The allowed area depends on the current state: it is wider while the button is pressed, so a
// finger near the edge doesn't make the press flicker. The negative inset enlarges the bounds on
// all sides.
bool RoundedContinueButton::isInside(Point point, bool pressed) const {
    const double margin = pressed ? pressedMargin : releasedMargin;
    return bounds().insetBy(-margin, -margin).contains(point);
}

Point RoundedContinueButton::firstLocation(const Touches& touches) const {
    if (touches.empty() || !touches.front()) platform::fatalError("RoundedContinueButton: a touch event without a touch");
    return touches.front()->location(this);
}

void RoundedContinueButton::touchesBegan(const Touches& touches, const Event& event) {
    View::touchesBegan(touches, event);
    if (isEnabled) setPressed(true);
}

void RoundedContinueButton::touchesMoved(const Touches& touches, const Event& event) {
    View::touchesMoved(touches, event);
    const Point location = firstLocation(touches);
    // Leaving the wide area releases the button, and coming back within the narrow one presses it
    // again. A button disabled during the touch is released at the next movement.
    setPressed(isEnabled && isInside(location, isPressed));
}

void RoundedContinueButton::touchesEnded(const Touches& touches, const Event& event) {
    View::touchesEnded(touches, event);
    const Point location = firstLocation(touches);
    // Saved first because setPressed(false) clears the flag, and the position must be judged by
    // the margin that applied while the finger was down.
    const bool wasPressed = isPressed;
    setPressed(false);
    // isEnabled is tested again since loading may have begun during the touch.
    if (isInside(location, wasPressed) && isEnabled && onPressed) onPressed();
}

// A touch taken over by the system releases the button without calling onPressed.
void RoundedContinueButton::touchesCancelled(const Touches& touches, const Event& event) {
    View::touchesCancelled(touches, event);
    setPressed(false);
}

AccessibilityTraits RoundedContinueButton::accessibilityTraits() const {
    return AccessibilityTrait::button | (isSelected ? AccessibilityTrait::selected : AccessibilityTrait::none);
}

}  // namespace quorvo::login
