/*
 * A button that skips by a number of seconds, which a long press lets the user choose. The number
 * is kept in the user defaults under one key for each direction, and setValue is the single path
 * by which it is limited, stored, shown and reported. Touches drive a pressed state that dims the
 * view, and a release close enough to the button calls onPressed. The long press acts only while
 * that state is set.
 */
#include "QuorvoPlayer/SkipButton.hpp"

#include "PlayerInterfaceFiles.hpp"
#include "QuorvoUI/HostedControl.hpp"
#include "QuorvoUI/PressFeedback.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/ImpactFeedbackGenerator.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"

namespace quorvo::player {

using namespace platform::ui;

namespace {

constexpr double pressedAlpha = 0.5;
constexpr double disabledAlpha = 0.3;
constexpr double pressedSlop = 30;
constexpr double releasedSlop = 10;
constexpr std::int64_t choices[] = {1, 5, 10, 15, 20, 30, 45, 60};

}  // namespace

SkipButton::SkipButton() : SkipButton(Rect{}) {}

SkipButton::SkipButton(Rect frame) : View(frame) { setup(); }

void SkipButton::setup() {
    registerPlayerInterfaceFiles();
    view = ui::loadHostedContent(*this, "SkipButton");
    ui::requireOutlet(imageView, "SkipButton", "imageView");
    ui::requireOutlet(label, "SkipButton", "label");
    view->setBackgroundColor(Color::clear());
    view->setClipsToBounds(false);
    longPressRecognizer = std::make_shared<LongPressGestureRecognizer>([this](GestureRecognizer&) { longPressed(); });
    view->addGestureRecognizer(longPressRecognizer);
    restoreValue();
    updateView();
}

void SkipButton::tintColorDidChange() {
    if (imageView) imageView->setTintColor(tintColor());
    if (label) label->setTextColor(tintColor());
}

void SkipButton::setForward(bool forward) {
    // The direction comes first, because it selects the key that restoreValue reads and setValue
    // writes. Changing it also reports a value through onValueChanged.
    forward_ = forward;
    restoreValue();
    updateView();
}

void SkipButton::restoreValue() {
    const auto& key = forward_ ? keyForwardValue : keyBackValue;
    auto defaults = platform::UserDefaults::standard();
    const auto stored = defaults->object(key);
    // A missing value or one of another kind is passed on as 0, which setValue turns into the
    // default of 15 and stores.
    const bool isInteger = stored && stored->kind() == platform::PropertyList::Kind::integer;
    setValue(isInteger ? defaults->integer(key) : 0);
}

void SkipButton::setValue(std::int64_t seconds) {
    // Zero and below become 15, and 61 and above become 60: -5 gives 15, 45 stays, 90 gives 60.
    value_ = seconds <= 0 ? 15 : seconds >= 61 ? 60 : seconds;
    platform::UserDefaults::standard()->set(platform::PropertyList(static_cast<long long>(value_)),
                                            forward_ ? keyForwardValue : keyBackValue);
    updateView();
    if (onValueChanged) onValueChanged();
}

std::optional<Image> SkipButton::icon() const {
    auto image = Image::named(forward_ ? "Button.SkipForward" : "Button.SkipBack");
    if (!image) return std::nullopt;
    // As a template the image is drawn in the tint colour that tintColorDidChange passes on.
    return image->withRenderingMode(ImageRenderingMode::alwaysTemplate);
}

void SkipButton::updateView() {
    imageView->setImage(icon());
    label->setText(std::to_string(value_));
}

// Dims the two subviews and not the view itself, whose alpha belongs to setPressed, so neither
// state overwrites the other.
void SkipButton::updateEnabledAppearance() {
    const double alpha = isEnabled ? 1.0 : disabledAlpha;
    imageView->setAlpha(alpha);
    label->setAlpha(alpha);
}

void SkipButton::setPressed(bool pressed) {
    isPressed_ = pressed;
    setAlpha(pressed ? pressedAlpha : 1.0);
}

void SkipButton::touchesBegan(const Touches& touches, const Event& event) {
    View::touchesBegan(touches, event);
    if (isEnabled && !isPressed_) setPressed(true);
}

// Sliding off releases the button and sliding back presses it again, all within one touch.
void SkipButton::touchesMoved(const Touches& touches, const Event& event) {
    View::touchesMoved(touches, event);
    if (!isEnabled) return;
    auto location = ui::firstTouchLocation(touches, *this);
    if (!location) return;
    const bool inside = ui::PressFeedback::withinHitArea(*this, *location, isPressed_);
    if (inside && !isPressed_) {
        setPressed(true);
    } else if (!inside && isPressed_) {
        setPressed(false);
    }
}

void SkipButton::touchesEnded(const Touches& touches, const Event& event) {
    View::touchesEnded(touches, event);
    auto location = ui::firstTouchLocation(touches, *this);
    // The margin depends on the state before the release, so it is read before setPressed clears
    // it. A touch ending 20 points outside counts if the button was still pressed (30) but not
    // otherwise (10).
    double slop = releasedSlop;
    if (isPressed_) {
        slop = pressedSlop;
        setPressed(false);
    }
    if (isEnabled && location && bounds().insetBy(-slop, -slop).contains(*location) && onPressed) onPressed();
}

void SkipButton::touchesCancelled(const Touches& touches, const Event& event) {
    View::touchesCancelled(touches, event);
    // The long press that cancels the touch still finds the button pressed:
    // its action releases it.
    const bool longPressBegins = longPressRecognizer && longPressRecognizer->state() == GestureRecognizerState::began;
    if (isPressed_ && !longPressBegins) setPressed(false);
}

void SkipButton::longPressed() {
    if (!isPressed_) return;
    // Besides restoring the look, this makes later calls for the same gesture stop at the check
    // above, so one press opens one sheet.
    setPressed(false);
    ImpactFeedbackGenerator(ImpactFeedbackStyle::heavy).impactOccurred();
    auto sheet = AlertController::make(std::nullopt, std::nullopt, AlertControllerStyle::actionSheet);
    // The sheet's actions may run after the button is gone, so they hold it weakly and then do
    // nothing.
    std::weak_ptr<SkipButton> weak = std::static_pointer_cast<SkipButton>(shared_from_this());
    for (auto seconds : choices) {
        sheet->addAction(AlertAction::make(std::to_string(seconds), AlertActionStyle::defaultStyle, [weak, seconds](AlertAction&) {
            if (auto button = weak.lock()) button->setValue(seconds);
        }));
    }
    auto* window = Window::keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    if (!root) return;
    // A controller that already presents another cannot present the sheet, so the loop goes to the
    // topmost one.
    auto top = root;
    while (auto presented = top->presentedViewController()) top = presented;
    top->present(sheet, true);
}

}  // namespace quorvo::player
