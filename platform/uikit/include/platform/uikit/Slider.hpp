#pragma once
// A slider between a minimum and a maximum. Touches move the value to the
// touched position along the track (valueChanged while moving when
// continuous, else at the end).
#include <optional>

#include "platform/uikit/Control.hpp"
#include "platform/uikit/Image.hpp"

namespace platform::ui {

class Slider : public Control {
public:
    Slider();
    float value() const { return value_; }
    void setValue(float value, bool animated = false);
    float minimumValue() const { return min_; }
    void setMinimumValue(float v);
    float maximumValue() const { return max_; }
    void setMaximumValue(float v);
    bool isContinuous = true;
    std::optional<Color> minimumTrackTintColor;
    std::optional<Color> maximumTrackTintColor;
    std::optional<Color> thumbTintColor;
    void setThumbImage(std::optional<Image> image, ControlState state = 0) { thumb_ = std::move(image); }
    const std::optional<Image>& thumbImage() const { return thumb_; }

    Size intrinsicContentSize() const override { return {noIntrinsicMetric, 31}; }
    void touchesBegan(const Touches& touches, const Event& event) override;
    void touchesMoved(const Touches& touches, const Event& event) override;
    void touchesEnded(const Touches& touches, const Event& event) override;
    void appendDumpDetails(std::string& out) const override;

protected:
    std::string defaultAccessibilityValue() const override;
    AccessibilityTraits defaultAccessibilityTraits() const override;

private:
    void track(const Touch& touch, bool final);
    float value_ = 0;
    float min_ = 0;
    float max_ = 1;
    std::optional<Image> thumb_;
};

}  // namespace platform::ui
