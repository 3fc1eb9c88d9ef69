#pragma once
#include "platform/uikit/FeedbackGenerator.hpp"

namespace platform::ui {

/// Impact styles (raw values as the platform's).
enum class ImpactFeedbackStyle { light = 0, medium = 1, heavy = 2, soft = 3, rigid = 4 };

/// "haptic.impact" with style (light, medium, heavy, soft, rigid), raw
/// style value, intensity and generator.
class ImpactFeedbackGenerator : public FeedbackGenerator {
public:
    explicit ImpactFeedbackGenerator(ImpactFeedbackStyle style = ImpactFeedbackStyle::medium) : style_(style) {}
    ImpactFeedbackStyle style() const { return style_; }
    void impactOccurred() { impactOccurred(1.0); }
    void impactOccurred(double intensity);

private:
    ImpactFeedbackStyle style_;
};

}  // namespace platform::ui
