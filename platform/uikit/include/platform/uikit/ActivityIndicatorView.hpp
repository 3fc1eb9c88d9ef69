/*
 * Declares a view that holds a spinner's animating state, look and hiding rule, and derives its
 * accessibility label from that state.
 */
#pragma once
// A spinner: animating or not; hidden while stopped when it hides then.
#include <optional>

#include "platform/uikit/View.hpp"

namespace platform::ui {

enum class ActivityIndicatorViewStyle { medium = 100, large = 101, whiteLarge = 0, white = 1, gray = 2 };

class ActivityIndicatorView : public View {
public:
    explicit ActivityIndicatorView(ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::medium);
    // Style and colour are plain fields, so assigning them runs no code of this class, unlike
    // setHidesWhenStopped.
    ActivityIndicatorViewStyle style;
    // Empty until a colour is set explicitly.
    std::optional<Color> color;
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }

    Size intrinsicContentSize() const override;
    void appendDumpDetails(std::string& out) const override;

protected:
    bool defaultIsAccessibilityElement() const override { return true; }
    // Read from animating_ on each call, so the default label follows starts and stops.
    std::string defaultAccessibilityLabel() const override { return animating_ ? "In progress" : "Progress halted"; }
    AccessibilityTraits defaultAccessibilityTraits() const override { return AccessibilityTrait::updatesFrequently; }

private:
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
};

}  // namespace platform::ui
