#pragma once
// A layer that holds a colour gradient.
#include <vector>

#include "platform/uikit/Layer.hpp"

namespace platform::ui {

enum class GradientType { axial, radial, conic };

class GradientLayer : public Layer {
public:
    std::vector<Color> colors;
    std::vector<double> locations;
    Point startPoint{0.5, 0};
    Point endPoint{0.5, 1};
    GradientType type = GradientType::axial;

    std::string typeName() const override { return "GradientLayer"; }
};

}  // namespace platform::ui
