/*
 * Shows how far a task has come as a thin horizontal view; the look is open to direct assignment,
 * while the value changes only through its setter.
 */
#pragma once
// A progress bar: progress 0...1 (clamped).
#include <optional>

#include "platform/uikit/Image.hpp"
#include "platform/uikit/View.hpp"

namespace platform::ui {

enum class ProgressViewStyle { defaultStyle = 0, bar = 1 };

class ProgressView : public View {
public:
    explicit ProgressView(ProgressViewStyle style = ProgressViewStyle::defaultStyle);
    float progress() const { return progress_; }
    void setProgress(float progress, bool animated = false);
    // Has no initialiser here, so every constructor must set it.
    ProgressViewStyle progressViewStyle;
    std::optional<Color> progressTintColor;
    std::optional<Color> trackTintColor;
    std::optional<Image> progressImage;
    std::optional<Image> trackImage;

    // Only the height is fixed, at 4 points; the width must come from layout.
    Size intrinsicContentSize() const override { return {noIntrinsicMetric, 4}; }
    void appendDumpDetails(std::string& out) const override;

protected:
    bool defaultIsAccessibilityElement() const override { return true; }
    std::string defaultAccessibilityValue() const override;
    // Replaces the inherited traits instead of adding to them.
    AccessibilityTraits defaultAccessibilityTraits() const override { return AccessibilityTrait::updatesFrequently; }

private:
    float progress_ = 0;
};

}  // namespace platform::ui
