#pragma once
// A rectangle: origin and size. Negative sizes are standardised by the
// members that need a standard rectangle (the min/max accessors, union,
// intersection), as the platform does.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/uikit/EdgeInsets.hpp"
#include "platform/uikit/Point.hpp"
#include "platform/uikit/Size.hpp"

namespace platform::ui {

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double width, double height)
        : origin{x, y}, size{width, height} {}

    static constexpr Rect zero() { return {}; }
    /// The null rectangle (what an empty intersection gives).
    static constexpr Rect null() {
        constexpr double inf = std::numeric_limits<double>::infinity();
        return {inf, inf, 0, 0};
    }
    bool isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }
    bool isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

    double width() const { return std::abs(size.width); }
    double height() const { return std::abs(size.height); }
    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
    double midX() const { return (minX() + maxX()) / 2; }
    double midY() const { return (minY() + maxY()) / 2; }
    Point center() const { return {midX(), midY()}; }

    Rect standardized() const { return {minX(), minY(), width(), height()}; }
    Rect insetBy(double dx, double dy) const {
        Rect s = standardized();
        return {s.origin.x + dx, s.origin.y + dy, s.size.width - 2 * dx, s.size.height - 2 * dy};
    }
    /// Grown equally at both ends along each side shorter than `minimum`
    /// (a touch area at least that large around a smaller view).
    Rect grownTo(Size minimum) const {
        return insetBy(-0.5 * std::max(minimum.width - width(), 0.0), -0.5 * std::max(minimum.height - height(), 0.0));
    }
    Rect inset(EdgeInsets i) const {
        Rect s = standardized();
        return {s.origin.x + i.left, s.origin.y + i.top, s.size.width - i.horizontal(),
                s.size.height - i.vertical()};
    }
    Rect offsetBy(double dx, double dy) const {
        return {origin.x + dx, origin.y + dy, size.width, size.height};
    }
    /// Half-open containment, as the platform's `contains(point)`.
    bool contains(Point p) const {
        return !isNull() && p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }
    /// True when the two overlap with some area (rectangles that only share
    /// an edge do not intersect, as on the platform).
    bool intersects(const Rect& o) const {
        if (isNull() || o.isNull()) return false;
        return std::max(minX(), o.minX()) < std::min(maxX(), o.maxX()) &&
               std::max(minY(), o.minY()) < std::min(maxY(), o.maxY());
    }
    Rect intersection(const Rect& o) const {
        if (isNull() || o.isNull()) return null();
        const double x0 = std::max(minX(), o.minX());
        const double y0 = std::max(minY(), o.minY());
        const double x1 = std::min(maxX(), o.maxX());
        const double y1 = std::min(maxY(), o.maxY());
        if (x1 < x0 || y1 < y0) return null();
        return {x0, y0, x1 - x0, y1 - y0};
    }
    Rect unionWith(const Rect& o) const {
        if (isNull()) return o;
        if (o.isNull()) return *this;
        const double x0 = std::min(minX(), o.minX());
        const double y0 = std::min(minY(), o.minY());
        return {x0, y0, std::max(maxX(), o.maxX()) - x0, std::max(maxY(), o.maxY()) - y0};
    }

    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace platform::ui
