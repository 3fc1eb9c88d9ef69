#pragma once
// A drawn spinner for buttons: an arc whose two ends chase each other around
// a circle (stroke cycles of 1.3 s, each starting 0.7 of a turn further on)
// while the whole view turns once every 2.2 s. `setAnimating(false)` stops
// both at once and resets the rotation, leaving the resting stroke 0 to 0.05.
// `strokeColor` and `lineWidth` are read only when the shape layer is set up.
// Main thread only.
#include <memory>

#include "platform/uikit/ShapeLayer.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::ui {

class LoadingIndicator : public platform::ui::View {
public:
    LoadingIndicator();
    explicit LoadingIndicator(platform::ui::Rect frame);

    platform::ui::Color strokeColor = platform::ui::Color::white();
    double lineWidth = 3.0;
    double minStrokeLength = 0.05;
    double maxStrokeLength = 0.7;
    const std::shared_ptr<platform::ui::ShapeLayer> circleShapeLayer = std::make_shared<platform::ui::ShapeLayer>();

    void setAnimating(bool animating);
    void setupShapeLayer();
    void startRotation();
    void animateStroke();
    void strokeCycleDidFinish(double value);
};

}  // namespace quorvo::ui
