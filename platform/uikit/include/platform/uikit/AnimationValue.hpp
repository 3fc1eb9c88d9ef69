#pragma once
// A value of a layer animation (from, to, by, keyframes).
#include <variant>

#include "platform/uikit/AffineTransform.hpp"
#include "platform/uikit/Color.hpp"
#include "platform/uikit/Rect.hpp"

namespace platform::ui {

using AnimationValue = std::variant<std::monostate, double, Point, Size, Rect, Color, AffineTransform>;

}  // namespace platform::ui
