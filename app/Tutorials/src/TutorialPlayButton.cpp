/*
 * A round play button that pulses, shrinks slightly under a finger and reports a press through
 * onPressed. make builds it and runs setup, which loads the content, colours it and starts the
 * pulse shortly afterwards. A press arrives either as a tap on the pulsing view or through the
 * button's own touch methods, and both lead to the same callback.
 */
#include "QuorvoTutorials/TutorialPlayButton.hpp"

#include "NibLoading.hpp"
#include "QuorvoUI/Delay.hpp"
#include "platform/uikit/ImpactFeedbackGenerator.hpp"
#include "platform/uikit/Touch.hpp"

namespace quorvo::tutorials {

using namespace platform::ui;

TutorialPlayButton::TutorialPlayButton(Rect frame) : View(frame) {}

std::shared_ptr<TutorialPlayButton> TutorialPlayButton::make(Rect frame) {
    auto button = std::make_shared<TutorialPlayButton>(frame);
    button->setup();
    return button;
}

// Kept out of the constructor because weakAs needs a button that a shared_ptr already owns.
// Loading the content fills label, iconPlay and pulsingView, hence it comes first.
void TutorialPlayButton::setup() {
    view = embedNibContent(*this, "TutorialPlayButton", false);
    view->setBackgroundColor(Color::clear());
    if (label) label->setTextColor(Color::white());
    if (iconPlay) {
        if (iconPlay->image()) iconPlay->setImage(iconPlay->image()->withRenderingMode(ImageRenderingMode::alwaysTemplate));
        iconPlay->setTintColor(Color::white());
    }
    std::weak_ptr<TutorialPlayButton> weak = weakAs<TutorialPlayButton>();
    if (pulsingView) {
        // onPressed is read when the tap comes, so it can be set after make has returned.
        pulsingView->onTap = [weak] {
            auto self = weak.lock();
            if (self && self->onPressed) self->onPressed();
        };
    }
    // The wait leaves time for the button to be placed in a view, and the layout must precede the
    // pulse. The weak pointer lets the button go away meanwhile.
    ui::delay(0.1, [weak] {
        auto self = weak.lock();
        if (!self || !self->pulsingView) return;
        self->pulsingView->layoutIfNeeded();
        self->pulsingView->startPulsing();
    });
}

void TutorialPlayButton::setPressed(bool pressed) {
    // Acting only on a change makes the repeated calls from touchesMoved harmless.
    if (pressed && !isPressed) {
        isPressed = true;
        setTransform(AffineTransform::scale(0.97, 0.97));
    } else if (!pressed && isPressed) {
        isPressed = false;
        setTransform(AffineTransform::identity());
    }
}

bool TutorialPlayButton::withinSlop(const Touches& touches, bool pressed) const {
    if (touches.empty()) return false;
    // A negative inset widens the bounds on every side. The margin depends on whether the button
    // is already pressed.
    const double grow = pressed ? pressedSlop : slop;
    return bounds().insetBy(-grow, -grow).contains(touches.front()->location(this));
}

void TutorialPlayButton::animatePressed(bool pressed) {
    std::weak_ptr<TutorialPlayButton> weak = weakAs<TutorialPlayButton>();
    View::animate(0.1, [weak, pressed] {
        if (auto self = weak.lock()) self->setPressed(pressed);
    });
}

void TutorialPlayButton::touchesBegan(const Touches& touches, const Event& event) {
    View::touchesBegan(touches, event);
    animatePressed(true);
    ImpactFeedbackGenerator(ImpactFeedbackStyle::light).impactOccurred();
}

void TutorialPlayButton::touchesMoved(const Touches& touches, const Event& event) {
    View::touchesMoved(touches, event);
    animatePressed(withinSlop(touches, isPressed));
}

void TutorialPlayButton::touchesEnded(const Touches& touches, const Event& event) {
    View::touchesEnded(touches, event);
    // Read before animatePressed(false) can clear it, since the margin for the release depends on
    // it.
    const bool wasPressed = isPressed;
    animatePressed(false);
    if (withinSlop(touches, wasPressed) && onPressed) onPressed();
}

void TutorialPlayButton::touchesCancelled(const Touches& touches, const Event& event) {
    View::touchesCancelled(touches, event);
    animatePressed(false);
}

}  // namespace quorvo::tutorials
