/*
 * Rounds lengths and rectangles to the screen's pixel grid and derives points, edges, insets and
 * sizes. The rectangle overloads go through the scalar rounding, which reads the screen scale on
 * each call.
 */
#include "Brasko/GeometryHelpers.hpp"

#include <cmath>

#include "Brasko/RoundingHelpers.hpp"
#include "platform/uikit/Screen.hpp"

namespace brasko {

using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::Size;

double roundedToPixels(double value, RoundingRule rule) {
    const double scale = platform::ui::Screen::scale();
    // At scale 3, 10.4 points are 31.2 pixels; rounding to nearest gives 31, or about 10.333
    // points.
    return rounded(value * scale, rule) / scale;
}

void roundToPixels(double& value, RoundingRule rule) { value = roundedToPixels(value, rule); }

Point center(const Rect& rect) { return {rect.midX(), rect.midY()}; }

double right(const Rect& rect) { return rect.origin.x + rect.size.width; }

double bottom(const Rect& rect) { return rect.origin.y + rect.size.height; }

Rect insetBy(const Rect& rect, double relativeDx, double relativeDy) {
    // Both insets are fractions of the shorter side, so equal fractions give equal margins: 0.1 of
    // a 100 x 40 rectangle is 4 on both axes.
    const double side = std::min(rect.width(), rect.height());
    return rect.insetBy(side * relativeDx, side * relativeDy);
}

Rect roundedToPixels(const Rect& rect, RoundingRule rule) {
    return {roundedToPixels(rect.origin.x, rule), roundedToPixels(rect.origin.y, rule),
            roundedToPixels(rect.size.width, rule), roundedToPixels(rect.size.height, rule)};
}

void roundToPixels(Rect& rect, RoundingRule rule) { rect = roundedToPixels(rect, rule); }

Rect rectWithSize(Size size, Point center) {
    return {center.x - size.width * 0.5, center.y - size.height * 0.5, size.width, size.height};
}

Size scaled(const Size& size, double factor) { return {size.width * factor, size.height * factor}; }

std::string description(const Size& size) {
    return swiftDoubleDescription(size.width) + "x" + swiftDoubleDescription(size.height);
}

Size squareSize(double side) { return {side, side}; }

}  // namespace brasko
