#pragma once
// The playback-rate button of the large player: each tap moves `value`
// along 1 → 1.5 → 2 → 1 (any other value goes to 1), retitles the button
// ("1x", "1.5x", "2x") and tells `onValueChanged` the new rate. It never
// touches the player; the owner applies the rate. It starts at 1; an owner
// made over a player that already plays at another rate shows that rate
// with showValue(). Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/Button.hpp"
#include "platform/uikit/Color.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::player {

class SpeedButton : public platform::ui::View {
public:
    SpeedButton();
    explicit SpeedButton(platform::ui::Rect frame);

    bool isEnabled = true;
    platform::ui::Color disabledTintColor = platform::ui::Color::darkGray();
    std::function<void(double)> onValueChanged;

    double value() const noexcept { return value_; }
    /// Retitles without animation, then calls onValueChanged.
    void setValue(double value);
    /// Takes and shows `value` without reporting it: the rate the player
    /// already has.
    void showValue(double value);
    platform::ui::Button& button() { return *button_; }

    /// Applies isEnabled: tint and title colour of the enabled or disabled look.
    void updateAppearance();
    /// "%.0fx" for whole numbers, else the shortest decimal and "x".
    std::string title() const;

    void prepareForInterfaceBuilder() override { setup(); }

protected:
    void tintColorDidChange() override;

private:
    void setup();
    void updateTitle();
    void pressed();

    double value_ = 1.0;
    std::shared_ptr<platform::ui::Button> button_;
};

}  // namespace quorvo::player
