/*
 * Keeps one on/off flag, off at first, which both isOn and the default accessibility value read,
 * in a control whose size never depends on its state.
 */
#pragma once
// An on/off switch, 51 x 31 points. A tap toggles it and sends valueChanged.
#include <optional>

#include "platform/uikit/Control.hpp"

namespace platform::ui {

class Switch : public Control {
public:
    Switch();
    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);
    std::optional<Color> onTintColor;
    std::optional<Color> thumbTintColor;

    Size intrinsicContentSize() const override { return {51, 31}; }
    // The offered size is ignored: 200 x 20 still gives 51 x 31. Change this together with
    // intrinsicContentSize, or the two size queries will disagree.
    Size sizeThatFits(Size) const override { return {51, 31}; }
    void touchesEnded(const Touches& touches, const Event& event) override;
    void appendDumpDetails(std::string& out) const override;

protected:
    // Computed from the flag on each call, so there is no stored text to keep in step.
    std::string defaultAccessibilityValue() const override { return on_ ? "1" : "0"; }
    AccessibilityTraits defaultAccessibilityTraits() const override;

private:
    bool on_ = false;
};

}  // namespace platform::ui
