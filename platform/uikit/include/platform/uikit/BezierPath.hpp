#pragma once
// A vector path, recorded as its elements (nothing is rasterised). Bounds are
// those of the control points, except arcs and ovals, which use their exact
// circle or ellipse box.
#include <vector>

#include "platform/uikit/Point.hpp"
#include "platform/uikit/Rect.hpp"

namespace platform::ui {

enum class LineCap { butt = 0, round = 1, square = 2 };
enum class LineJoin { miter = 0, round = 1, bevel = 2 };

class BezierPath {
public:
    enum class ElementKind { moveTo, lineTo, quadCurveTo, curveTo, arc, close };
    struct Element {
        ElementKind kind = ElementKind::moveTo;
        std::vector<Point> points;      // end point last
        // arcs only
        Point center;
        double radius = 0, startAngle = 0, endAngle = 0;
        bool clockwise = true;
        friend bool operator==(const Element&, const Element&) = default;
    };

    BezierPath() = default;
    static BezierPath rect(Rect rect);
    static BezierPath ovalIn(Rect rect);
    static BezierPath roundedRect(Rect rect, double cornerRadius);
    /// Rounds only the given corners (bit set as the layer's maskedCorners).
    static BezierPath roundedRect(Rect rect, unsigned corners, Size radii);
    static BezierPath arc(Point center, double radius, double startAngle, double endAngle,
                          bool clockwise);

    void move(Point to);
    void addLine(Point to);
    void addQuadCurve(Point to, Point control);
    void addCurve(Point to, Point control1, Point control2);
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void close();
    void append(const BezierPath& other);
    void removeAllPoints();

    const std::vector<Element>& elements() const { return elements_; }
    bool isEmpty() const { return elements_.empty(); }
    Point currentPoint() const { return current_; }
    Rect bounds() const;

    double lineWidth = 1;
    LineCap lineCapStyle = LineCap::butt;
    LineJoin lineJoinStyle = LineJoin::miter;
    double miterLimit = 10;
    bool usesEvenOddFillRule = false;

    friend bool operator==(const BezierPath&, const BezierPath&) = default;

private:
    std::vector<Element> elements_;
    Point current_;
    Rect extraBounds_ = Rect::null();
};

}  // namespace platform::ui
