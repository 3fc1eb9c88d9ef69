/*
 * Records a path as a list of elements and works out a box that covers it. The shape builders are
 * put together from the same move, line, curve and arc calls that callers use, and those calls
 * also advance the current point. Ovals and rounded rectangles note their rectangle in
 * extraBounds_, which bounds() joins with the recorded points and arcs.
 */
#include "platform/uikit/BezierPath.hpp"

#include <algorithm>
#include <cmath>

namespace platform::ui {

BezierPath BezierPath::rect(Rect r) {
    BezierPath p;
    r = r.standardized();
    p.move(r.origin);
    p.addLine({r.maxX(), r.minY()});
    p.addLine({r.maxX(), r.maxY()});
    p.addLine({r.minX(), r.maxY()});
    p.close();
    return p;
}

BezierPath BezierPath::ovalIn(Rect r) {
    BezierPath p;
    r = r.standardized();
    // Four cubic quarter arcs (kappa approximation), exact box as bounds.
    const double k = 0.5522847498;
    // A 100 by 50 box at the origin gives the centre (50, 25), a start at (100, 25) and a first
    // curve that ends at (50, 50). The control points lie on the box's edges, so bounds() does not
    // grow past the box.
    const double cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
    p.move({cx + rx, cy});
    p.addCurve({cx, cy + ry}, {cx + rx, cy + k * ry}, {cx + k * rx, cy + ry});
    p.addCurve({cx - rx, cy}, {cx - k * rx, cy + ry}, {cx - rx, cy + k * ry});
    p.addCurve({cx, cy - ry}, {cx - rx, cy - k * ry}, {cx - k * rx, cy - ry});
    p.addCurve({cx + rx, cy}, {cx + k * rx, cy - ry}, {cx + rx, cy - k * ry});
    p.close();
    p.extraBounds_ = r;
    return p;
}

BezierPath BezierPath::roundedRect(Rect r, double radius) {
    // 15 is 1 + 2 + 4 + 8, the bits of the four corners.
    return roundedRect(r, 15u, Size{radius, radius});
}

BezierPath BezierPath::roundedRect(Rect r, unsigned corners, Size radii) {
    r = r.standardized();
    // Both radii are limited to half their side and the smaller one is used for both axes, so
    // corners stay circular and cannot overlap. A 100 by 20 rectangle with radii of 30 gives rx
    // 30, ry 10 and a radius of 10.
    const double rx = std::min(radii.width, r.width() / 2);
    const double ry = std::min(radii.height, r.height() / 2);
    const double radius = std::min(rx, ry);
    BezierPath p;
    // Bit 1 is the corner at minX and minY, 2 at maxX and minY, 4 at minX and maxY, 8 at maxX and
    // maxY. A radius of zero or less leaves square corners.
    auto round = [&](unsigned bit) { return (corners & bit) != 0 && radius > 0; };
    const double pi = M_PI;
    p.move({r.minX() + (round(1) ? radius : 0), r.minY()});
    p.addLine({r.maxX() - (round(2) ? radius : 0), r.minY()});
    // The angle -pi/2 points from the centre to the top edge, so the arc begins exactly where the
    // line before it ended. The other corners follow the same pattern.
    if (round(2)) p.addArc({r.maxX() - radius, r.minY() + radius}, radius, -pi / 2, 0, true);
    p.addLine({r.maxX(), r.maxY() - (round(8) ? radius : 0)});
    if (round(8)) p.addArc({r.maxX() - radius, r.maxY() - radius}, radius, 0, pi / 2, true);
    p.addLine({r.minX() + (round(4) ? radius : 0), r.maxY()});
    if (round(4)) p.addArc({r.minX() + radius, r.maxY() - radius}, radius, pi / 2, pi, true);
    p.addLine({r.minX(), r.minY() + (round(1) ? radius : 0)});
    if (round(1)) p.addArc({r.minX() + radius, r.minY() + radius}, radius, pi, 3 * pi / 2, true);
    p.close();
    p.extraBounds_ = r;
    return p;
}

BezierPath BezierPath::arc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
    BezierPath p;
    p.addArc(center, radius, startAngle, endAngle, clockwise);
    return p;
}

void BezierPath::move(Point to) {
    elements_.push_back({ElementKind::moveTo, {to}});
    current_ = to;
}

void BezierPath::addLine(Point to) {
    elements_.push_back({ElementKind::lineTo, {to}});
    current_ = to;
}

// Control points are stored before the end point, here and in addCurve(), so a reader of the
// elements finds the end point last.
void BezierPath::addQuadCurve(Point to, Point control) {
    elements_.push_back({ElementKind::quadCurveTo, {control, to}});
    current_ = to;
}

void BezierPath::addCurve(Point to, Point control1, Point control2) {
    elements_.push_back({ElementKind::curveTo, {control1, control2, to}});
    current_ = to;
}

// Stores the end points beside the centre, radius and angles (in radians). No line is added from
// the current point to the arc's start.
void BezierPath::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
    Element e{ElementKind::arc, {}};
    const Point start{center.x + radius * std::cos(startAngle), center.y + radius * std::sin(startAngle)};
    const Point end{center.x + radius * std::cos(endAngle), center.y + radius * std::sin(endAngle)};
    e.points = {start, end};
    e.center = center;
    e.radius = radius;
    e.startAngle = startAngle;
    e.endAngle = endAngle;
    e.clockwise = clockwise;
    elements_.push_back(e);
    current_ = end;
}

void BezierPath::close() { elements_.push_back({ElementKind::close, {}}); }

void BezierPath::append(const BezierPath& other) {
    elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
    extraBounds_ = extraBounds_.unionWith(other.extraBounds_);
    current_ = other.current_;
}

void BezierPath::removeAllPoints() {
    elements_.clear();
    // Without this, bounds() would go on reporting the rectangle of the removed shape.
    extraBounds_ = Rect::null();
    current_ = {};
}

// Control points count too, so the box can be larger than the curve. A quadratic curve from (0, 0)
// to (10, 0) with control (5, 20) reaches y = 10, but the box goes to 20. A path with nothing in
// it gives the zero rectangle, not the null one.
Rect BezierPath::bounds() const {
    Rect out = extraBounds_;
    for (const auto& e : elements_) {
        if (e.kind == ElementKind::arc) {
            // The arc's circle box (whole circle: a safe, simple bound).
            out = out.unionWith({e.center.x - e.radius, e.center.y - e.radius, 2 * e.radius, 2 * e.radius});
            continue;
        }
        for (const Point& p : e.points) out = out.unionWith({p, Size{0, 0}});
    }
    return out.isNull() ? Rect::zero() : out;
}

}  // namespace platform::ui
