#pragma once
// Points and sizes as two-component values (x and y, width and height),
// coordinates rounded to whole device pixels of the main screen, and a few
// rectangle and size shorthands.
#include <string>

#include "Brasko/NumberHelpers.hpp"
#include "Brasko/RoundingRule.hpp"
#include "Brasko/TwoDimensionalElement.hpp"
#include "platform/uikit/Point.hpp"
#include "platform/uikit/Rect.hpp"
#include "platform/uikit/Size.hpp"

namespace brasko {

template <>
struct TwoDimensionalElementTraits<platform::ui::Point> {
    using Element = double;
    static double& horizontal(platform::ui::Point& p) { return p.x; }
    static const double& horizontal(const platform::ui::Point& p) { return p.x; }
    static double& vertical(platform::ui::Point& p) { return p.y; }
    static const double& vertical(const platform::ui::Point& p) { return p.y; }
};

template <>
struct TwoDimensionalElementTraits<platform::ui::Size> {
    using Element = double;
    static double& horizontal(platform::ui::Size& s) { return s.width; }
    static const double& horizontal(const platform::ui::Size& s) { return s.width; }
    static double& vertical(platform::ui::Size& s) { return s.height; }
    static const double& vertical(const platform::ui::Size& s) { return s.height; }
};

// ---- Coordinates ----------------------------------------------------------

/// (value x scale) rounded with the rule, divided by scale; the scale is the
/// main screen's, read at each call.
double roundedToPixels(double value, RoundingRule rule);
void roundToPixels(double& value, RoundingRule rule);

// ---- Rectangles -----------------------------------------------------------

/// (midX, midY): the centre of the area covered, also with a negative width
/// or height.
platform::ui::Point center(const platform::ui::Rect& rect);
/// origin x + width, from the raw fields.
double right(const platform::ui::Rect& rect);
/// origin y + height, from the raw fields.
double bottom(const platform::ui::Rect& rect);
/// The platform inset by side x relativeDx and side x relativeDy, where side
/// is the smaller of the (never negative) width and height.
platform::ui::Rect insetBy(const platform::ui::Rect& rect, double relativeDx, double relativeDy);
/// Origin x and y, width and height each rounded to pixels with the rule.
platform::ui::Rect roundedToPixels(const platform::ui::Rect& rect, RoundingRule rule);
void roundToPixels(platform::ui::Rect& rect, RoundingRule rule);
/// The rectangle of the size whose centre is the point:
/// origin (x - width x 0.5, y - height x 0.5).
platform::ui::Rect rectWithSize(platform::ui::Size size, platform::ui::Point center);

// ---- Sizes ----------------------------------------------------------------

/// (width x factor, height x factor).
platform::ui::Size scaled(const platform::ui::Size& size, double factor);
/// Width and height as Swift prints doubles, joined by "x": "100.0x50.0".
std::string description(const platform::ui::Size& size);
/// Width and height both equal to `side`.
platform::ui::Size squareSize(double side);

}  // namespace brasko
