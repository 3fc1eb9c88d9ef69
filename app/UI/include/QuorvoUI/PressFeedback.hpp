#pragma once
// The press feedback of the kit's pressable controls (ActionButton,
// SelectableBlueButton, HomeScreenIcon): a uniform shrink while pressed,
// every change animated over 0.1 s, and a hit area with hysteresis: the
// control's bounds grown by 30 points while pressed and by 10 while
// released, so a pressed control stays pressed until the finger is more
// than 30 points away and a released one presses again only within 10.
//
// PressableView below forwards its touch handlers here after the inherited
// handling; `ended` answers whether the lift completes a tap.
#include <functional>

#include "platform/uikit/Touch.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::ui {

class PressFeedback {
public:
    /// `scale`: the pressed look's uniform scale (0.97, 0.95).
    PressFeedback(platform::ui::View& control, double scale) : control_(control), scale_(scale) {}

    bool isPressed() const { return pressed_; }
    /// Pressing when released shrinks the control; releasing when pressed
    /// restores the identity; anything else does nothing. No animation.
    void setPressed(bool pressed);
    /// setPressed inside a 0.1 s view animation.
    void animatePressed(bool pressed);

    /// The hit area for the current press state.
    bool withinHitArea(platform::ui::Point location) const { return withinHitArea(location, pressed_); }
    static bool withinHitArea(const platform::ui::View& view, platform::ui::Point location, bool pressed);

    /// Touch began on an enabled control: press.
    void began() { animatePressed(true); }
    /// Touch moved on an enabled control: press inside the hit area,
    /// release outside. A touch without a location changes nothing.
    void moved(const platform::ui::Touches& touches);
    /// Touch ended: releases; true when the touch lay within the hit area
    /// judged by the press state at the moment of lifting.
    bool ended(const platform::ui::Touches& touches);
    /// Touch cancelled: releases.
    void cancelled() { animatePressed(false); }

private:
    bool withinHitArea(platform::ui::Point location, bool pressed) const {
        return withinHitArea(control_, location, pressed);
    }
    platform::ui::View& control_;
    double scale_;
    bool pressed_ = false;
};

/// A kit control that presses with PressFeedback and reports each completed
/// tap through `onPressed`. While disabled it neither presses nor reports;
/// with `haptic` a press begins with a light impact; with
/// `releaseOnDisabledMove` a move while disabled releases a press that began
/// before the control was disabled.
class PressableView : public platform::ui::View {
public:
    struct Press {
        double scale = 0.97;
        bool haptic = true;
        bool releaseOnDisabledMove = false;
    };

    bool isEnabled = true;
    std::function<void()> onPressed;

    bool isPressed() const { return press_.isPressed(); }
    void setPressed(bool pressed) { press_.setPressed(pressed); }

    void touchesBegan(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    void touchesMoved(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    void touchesEnded(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    void touchesCancelled(const platform::ui::Touches& touches, const platform::ui::Event& event) override;

protected:
    PressableView(platform::ui::Rect frame, Press press)
        : platform::ui::View(frame), options_(press), press_(*this, press.scale) {}

private:
    Press options_;
    PressFeedback press_;
};

/// The location of the first touch of the set in `view`'s coordinates, or
/// nothing for an empty set.
std::optional<platform::ui::Point> firstTouchLocation(const platform::ui::Touches& touches,
                                                      const platform::ui::View& view);

}  // namespace quorvo::ui
