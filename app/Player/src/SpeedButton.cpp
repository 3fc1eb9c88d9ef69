/*
 * A button that steps through the playback speeds 1, 1.5 and 2 and shows the current one as its
 * title. A press goes through setValue, which shows the speed and then reports it; showValue does
 * the first part alone, for a speed that should not be reported back.
 */
#include "QuorvoPlayer/SpeedButton.hpp"

#include <fmt/format.h>

#include <cmath>

#include "platform/uikit/Font.hpp"
#include "platform/uikit/Label.hpp"

namespace quorvo::player {

using namespace platform::ui;

SpeedButton::SpeedButton() : SpeedButton(Rect{}) {}

SpeedButton::SpeedButton(Rect frame) : View(frame) { setup(); }

void SpeedButton::setup() {
    if (button_) button_->removeFromSuperview();
    button_ = std::make_shared<Button>(ButtonType::system);
    button_->setFrame(bounds());
    button_->setTitle(std::string("1x"), ControlStates::normal);
    button_->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    addSubview(button_);
    button_->titleLabel().setFont(Font::systemFont(22));
    button_->setTintColor(Color::black());
    button_->setSelected(false);
    button_->addTarget([this](Control&) { pressed(); }, ControlEvent::touchUpInside);
}

void SpeedButton::tintColorDidChange() {
    if (button_) button_->setTintColor(tintColor());
}

void SpeedButton::pressed() {
    // These values are exact in binary, so comparing with == works. Any other speed, such as 1.25,
    // goes to 1.
    if (value_ == 1.0) {
        setValue(1.5);
    } else if (value_ == 1.5) {
        setValue(2.0);
    } else {
        setValue(1.0);
    }
}

void SpeedButton::setValue(double value) {
    showValue(value);
    if (onValueChanged) onValueChanged(value_);
}

void SpeedButton::showValue(double value) {
    value_ = value;
    View::performWithoutAnimation([this] { updateTitle(); });
}

// Whole speeds lose their decimals: 2.0 gives "2x" and 1.5 gives "1.5x".
std::string SpeedButton::title() const {
    if (std::trunc(value_) == value_) return fmt::format("{:.0f}x", value_);
    return fmt::format("{}x", value_);
}

void SpeedButton::updateTitle() {
    const auto text = title();
    button_->setTitle(text, ControlStates::normal);
    // Set for both states, so the text stays current while the button is disabled.
    button_->setTitle(text, ControlStates::disabled);
    button_->layoutIfNeeded();
}

void SpeedButton::updateAppearance() {
    if (isEnabled) {
        button_->setTintColor(tintColor());
        button_->setEnabled(true);
        button_->setTitleColor(tintColor(), ControlStates::normal);
    } else {
        button_->setTintColor(disabledTintColor);
        button_->setEnabled(false);
        button_->setTitleColor(disabledTintColor, ControlStates::disabled);
    }
}

}  // namespace quorvo::player
