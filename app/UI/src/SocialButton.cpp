/*
 * Holds several tappable controls. SocialButton fits an image and label into a given width and
 * tells a press from a long press: a touch starts a timer, and whichever comes first, the timer or
 * the release, decides which callback runs. DisclosureButton reports each touch that ends on it,
 * wherever the finger is by then. FadeButton shows its highlighted and enabled states through
 * alpha, and ActionButtonWithIcon applies a fixed look once loaded from its nib.
 */
#include "QuorvoUI/SocialButton.hpp"

#include <algorithm>

#include "QuorvoUI/HostedControl.hpp"
#include "QuorvoUI/PressFeedback.hpp"
#include "platform/uikit/Font.hpp"

namespace quorvo::ui {

using namespace platform::ui;

SocialButton::SocialButton() : SocialButton(Rect{}) {}

SocialButton::SocialButton(Rect frame) : View(frame) { setup(); }

void SocialButton::setup() {
    view = loadHostedContent(*this, "SocialButton");
    requireOutlet(constraintImageViewHeight, "SocialButton", "constraintImageViewHeight");
    requireOutlet(constraintLabelHeight, "SocialButton", "constraintLabelHeight");
    requireOutlet(constraintLabelLeading, "SocialButton", "constraintLabelLeading");
    requireOutlet(constraintLabelWidth, "SocialButton", "constraintLabelWidth");
    requireOutlet(imageView, "SocialButton", "imageView");
    requireOutlet(label, "SocialButton", "label");
    view->setClipsToBounds(false);
}

// Sizes the button to its content, at most width wide. A fontScale below 1 shrinks the body font,
// while 1 or more leaves it as it is. Call it again after the label's text changes, since the
// widths are measured here and stored as constants.
void SocialButton::updateLayout(bool showsImage, double width, double fontScale) {
    maxWidth = width;
    const Font body = Font::preferredFont(TextStyle::body);
    label->setFont(fontScale < 1 ? body.withSize(body.pointSize() * fontScale) : body);
    const Size text = label->intrinsicContentSize();
    // The image is made as tall as the text and laid out at once, because its resulting width is
    // read just below.
    constraintImageViewHeight->setConstant(text.height);
    imageView->layoutIfNeeded();
    const Rect image = imageView->frame();
    // The image stays only if it, a gap of 5 and the whole text fit. With the image at x 0 and 20
    // wide and text 80 wide, 105 is needed: a width of 100 drops the image and gives the label
    // min(80, 100) = 80.
    if (maxWidth < image.origin.x + image.width() + 5 + text.width || !showsImage) {
        imageView->setHidden(true);
        constraintImageViewHeight->setConstant(0);
        imageView->layoutIfNeeded();
        constraintLabelLeading->setConstant(0);
        constraintLabelWidth->setConstant(std::min(text.width, maxWidth));
    } else {
        imageView->setHidden(false);
        constraintLabelLeading->setConstant(5);
        constraintLabelWidth->setConstant(text.width);
    }
    constraintLabelHeight->setConstant(text.height);
    label->layoutIfNeeded();
    layoutIfNeeded();
    Rect f = frame();
    // The label's right edge is the content's right edge, so the frame ends there unless the limit
    // is smaller.
    f.size.width = std::min(maxWidth, label->frame().origin.x + label->frame().width());
    setFrame(f);
    layoutIfNeeded();
}

void SocialButton::dropTimer() {
    if (longPressTimer) longPressTimer->invalidate();
    longPressTimer.reset();
}

// An empty touch set has no location and counts as out of reach.
bool SocialButton::withinReach(const Touches& touches) const {
    auto location = firstTouchLocation(touches, *this);
    return location && PressFeedback::withinHitArea(*this, *location, false);
}

// Leaves isLongPressing set, so that the release which follows is not taken for a press as well.
// The flag is set before the callback runs, and full alpha shows that the press is over.
void SocialButton::longPressTimerFired() {
    isLongPressing = true;
    setAlpha(1);
    dropTimer();
    if (onLongPress) onLongPress();
}

void SocialButton::touchesBegan(const Touches& touches, const Event& event) {
    View::touchesBegan(touches, event);
    if (isLongPressing) return;
    if (onLongPress) {
        // A second touch restarts the wait instead of leaving two timers running.
        dropTimer();
        // The timer holds the button weakly, so a pending long press neither keeps it alive nor
        // calls into it once it is gone.
        std::weak_ptr<SocialButton> weak = std::static_pointer_cast<SocialButton>(shared_from_this());
        longPressTimer = platform::Timer::scheduledTimer(longPressSeconds, false, [weak](platform::Timer&) {
            if (auto self = weak.lock()) self->longPressTimerFired();
        });
    }
    setAlpha(0.5);
}

// Sliding off the button only brightens it: the timer keeps running, and sliding back dims it
// again.
void SocialButton::touchesMoved(const Touches& touches, const Event& event) {
    View::touchesMoved(touches, event);
    if (isLongPressing) return;
    setAlpha(withinReach(touches) ? 0.5 : 1);
}

void SocialButton::touchesEnded(const Touches& touches, const Event& event) {
    View::touchesEnded(touches, event);
    dropTimer();
    setAlpha(1);
    if (isLongPressing) {
        // This release belongs to the long press; clearing the flag lets the next touch count
        // again.
        isLongPressing = false;
        return;
    }
    if (withinReach(touches) && onPressed) onPressed();
}

// Drops a pending long press and clears the flag, as no touchesEnded will follow to do so.
void SocialButton::touchesCancelled(const Touches& touches, const Event& event) {
    View::touchesCancelled(touches, event);
    dropTimer();
    isLongPressing = false;
    setAlpha(1);
}

DisclosureButton::DisclosureButton() : DisclosureButton(Rect{}) {}

DisclosureButton::DisclosureButton(Rect frame) : View(frame) { setup(); }

DisclosureButton::DisclosureButton(const std::string& title, Color textColor) : DisclosureButton(Rect{}) {
    textLabel->setText(title);
    textLabel->setTextColor(textColor);
}

void DisclosureButton::setup() {
    view = loadHostedContent(*this, "DisclosureButton");
    requireOutlet(textLabel, "DisclosureButton", "textLabel");
    view->setUserInteractionEnabled(true);
}

void DisclosureButton::touchesEnded(const Touches& touches, const Event& event) {
    View::touchesEnded(touches, event);
    if (!touches.empty() && onPressed) onPressed();
}

void FadeButton::setHighlighted(bool highlighted) {
    View::animate(0.1, [this, highlighted] { setAlpha(highlighted ? 0.7 : 1); });
    Button::setHighlighted(highlighted);
}

void FadeButton::setEnabled(bool enabled) {
    const double value = enabled ? 1 : 0.5;
    setAlpha(value);
    if (imageViewIfMade()) imageView().setAlpha(value);
    if (titleLabelIfMade()) titleLabel().setAlpha(value);
    Button::setEnabled(enabled);
}

void ActionButtonWithIcon::awakeFromNib() {
    Button::awakeFromNib();
    // The negative right inset lets the title's area run 30 past the edge, which shifts the
    // centred title right, away from the icon at the leading side.
    setTitleEdgeInsets({0, 0, 0, -30});
    setTitleColor(Color::white(), ControlStates::normal);
    titleLabel().setFont(Font::systemFont(17, FontWeight::semibold));
    setBackgroundColor(Color{11.0 / 255, 179.0 / 255, 3.0 / 255, 1});
    layer().setCornerRadius(12);
    layer().masksToBounds = true;
    iconImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    iconImageView->contentMode = ContentMode::scaleAspectFit;
    addSubview(iconImageView);
    contentHorizontalAlignment = ContentHorizontalAlignment::center;
    LayoutConstraint::activate({iconImageView->leadingAnchor().constraint(leadingAnchor(), 60),
                                iconImageView->centerYAnchor().constraint(centerYAnchor())});
}

}  // namespace quorvo::ui
