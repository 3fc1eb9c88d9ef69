#pragma once
// A layer that holds a path with fill and stroke.
#include <vector>

#include "platform/uikit/Layer.hpp"

namespace platform::ui {

class ShapeLayer : public Layer {
public:
    std::optional<BezierPath> path;
    std::optional<Color> fillColor = Color::black();
    std::optional<Color> strokeColor;
    double lineWidth = 1;
    LineCap lineCap = LineCap::butt;
    LineJoin lineJoin = LineJoin::miter;
    double strokeStart = 0;
    double strokeEnd = 1;
    std::vector<double> lineDashPattern;
    double lineDashPhase = 0;
    bool evenOddFillRule = false;
    /// Disabled implicit actions (keys mapped to "no action").
    std::vector<std::string> disabledActions;

    std::string typeName() const override { return "ShapeLayer"; }
};

}  // namespace platform::ui
