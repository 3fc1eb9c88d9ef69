/*
 * Draws vector paths in software into an RGBA bitmap and hands the result out as an image. The
 * renderer allocates the pixels, lets the caller's function draw through a context, then moves
 * them into the image. Fill and stroke both flatten the path to polylines in points, bound the
 * pixels worth visiting, compute a coverage from 0 to 1 for each and pass it to one blending step.
 * Later calls composite over earlier ones, so their order matters.
 */
#include "platform/uikit/GraphicsImageRenderer.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/uikit/Screen.hpp"

namespace platform::ui {
namespace {

using Polyline = std::vector<Point>;

constexpr int curveSteps = 24;

// The path as polylines in points; `closed` marks the ones closed by the path.
struct Flattened {
    std::vector<Polyline> lines;
    std::vector<bool> closed;
};

Flattened flatten(const BezierPath& path) {
    Flattened out;
    // Elements that come before any moveTo still need a line to go into. lines and closed must
    // grow together, because stroke reads both with one index.
    auto current = [&]() -> Polyline& {
        if (out.lines.empty()) {
            out.lines.emplace_back();
            out.closed.push_back(false);
        }
        return out.lines.back();
    };
    Point start{};
    for (const auto& e : path.elements()) {
        switch (e.kind) {
            case BezierPath::ElementKind::moveTo:
                out.lines.push_back({e.points.back()});
                out.closed.push_back(false);
                start = e.points.back();
                break;
            case BezierPath::ElementKind::lineTo: current().push_back(e.points.back()); break;
            case BezierPath::ElementKind::quadCurveTo:
            case BezierPath::ElementKind::curveTo: {
                auto& line = current();
                const Point p0 = line.empty() ? start : line.back();
                // Starts at 1 because t = 0 is p0, normally the last point already in the line. At
                // i = 12, t is 0.5 and a quadratic weighs its three points 0.25, 0.5 and 0.25.
                for (int i = 1; i <= curveSteps; ++i) {
                    const double t = double(i) / curveSteps, u = 1 - t;
                    Point p;
                    if (e.kind == BezierPath::ElementKind::quadCurveTo) {
                        const Point c = e.points[0], end = e.points.back();
                        p = {u * u * p0.x + 2 * u * t * c.x + t * t * end.x, u * u * p0.y + 2 * u * t * c.y + t * t * end.y};
                    } else {
                        const Point c1 = e.points[0], c2 = e.points[1], end = e.points.back();
                        p = {u * u * u * p0.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * end.x,
                             u * u * u * p0.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * end.y};
                    }
                    line.push_back(p);
                }
                break;
            }
            case BezierPath::ElementKind::arc: {
                auto& line = current();
                // Whole turns bring the sweep to the sign of the requested direction. From 0 to
                // pi/2 with clockwise unset, pi/2 becomes -3pi/2, the long way round; with it set,
                // pi/2 stays.
                double sweep = e.endAngle - e.startAngle;
                constexpr double full = 2 * std::numbers::pi;
                if (e.clockwise) {
                    while (sweep < 0) sweep += full;
                } else {
                    while (sweep > 0) sweep -= full;
                }
                // A full turn gets 96 pieces and a quarter turn 24, with at least 4 for tiny
                // sweeps.
                const int steps = std::max(4, int(std::abs(sweep) / full * 96));
                for (int i = 0; i <= steps; ++i) {
                    const double a = e.startAngle + sweep * i / steps;
                    line.push_back({e.center.x + e.radius * std::cos(a), e.center.y + e.radius * std::sin(a)});
                }
                break;
            }
            case BezierPath::ElementKind::close:
                if (!out.lines.empty()) {
                    out.closed.back() = true;
                    start = out.lines.back().empty() ? start : out.lines.back().front();
                }
                break;
        }
    }
    return out;
}

// Projects p onto the line through a and b and clamps the position t to the segment, so beyond an
// end the distance is to that end. When a equals b, t stays 0 and the result is the distance to
// that point, which stroke uses for one-point lines.
double distanceToSegment(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double x = a.x + t * dx - p.x, y = a.y + t * dy - p.y;
    return std::sqrt(x * x + y * y);
}

// The pixels a path can touch: its points' box grown by `margin` points and
// one pixel, within the bitmap ({0, 0, 0, 0} when it touches none).
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1, y1 exclusive
};
PixelBox pixelBox(const Flattened& flat, double margin, double scale, int width, int height) {
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const auto& line : flat.lines) {
        for (const auto& p : line) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
    }
    // With no points the minimums are still infinite and above the maximums, so the box is empty.
    if (!(minX <= maxX && minY <= maxY)) return {};
    // Clamps while the value is still a double, since converting an out-of-range double to int is
    // undefined. For x from 10 to 20 at scale 2 and margin 1, the box runs from 17 up to but not
    // including 43 in a wide enough bitmap.
    auto clampTo = [](double v, int limit) { return int(std::clamp(v, 0.0, double(limit))); };
    return {clampTo(std::floor((minX - margin) * scale) - 1, width), clampTo(std::floor((minY - margin) * scale) - 1, height),
            clampTo(std::ceil((maxX + margin) * scale) + 1, width), clampTo(std::ceil((maxY + margin) * scale) + 1, height)};
}

}  // namespace

GraphicsImageRendererFormat GraphicsImageRendererFormat::preferred() {
    return {Screen::nativeScale(), true};
}

// Source-over compositing for colours stored without premultiplied alpha, hence the division by
// the resulting alpha. Half-transparent red over opaque white gives alpha 1 and green (0 * 0.5 + 1
// * 1 * 0.5) / 1 = 0.5, stored as 128. Pixels outside the bitmap are ignored.
void GraphicsImageRendererContext::blend(int x, int y, const Color& color, double coverage) {
    if (x < 0 || y < 0 || x >= bitmap_.width || y >= bitmap_.height || coverage <= 0) return;
    const double a = std::clamp(color.alpha * coverage, 0.0, 1.0);
    auto* px = &bitmap_.rgba[(std::size_t(y) * bitmap_.width + x) * 4];
    const double da = px[3] / 255.0;
    const double outA = a + da * (1 - a);
    auto channel = [&](int i, double source) {
        const double d = px[i] / 255.0;
        const double out = outA > 0 ? (source * a + d * da * (1 - a)) / outA : 0;
        px[i] = static_cast<std::uint8_t>(std::lround(std::clamp(out, 0.0, 1.0) * 255));
    };
    channel(0, color.red);
    channel(1, color.green);
    channel(2, color.blue);
    px[3] = static_cast<std::uint8_t>(std::lround(outA * 255));
}

void GraphicsImageRendererContext::fill(const BezierPath& path, const Color& color, bool evenOdd) {
    const auto flat = flatten(path);
    constexpr int samples = 4;  // per axis, for the edges
    // Pixels outside the path's box are outside the path.
    const PixelBox box = pixelBox(flat, 0, scale_, bitmap_.width, bitmap_.height);
    if (box.x1 <= box.x0 || box.y1 <= box.y0) return;
    // One row of samples at a time: where the path's edges cross it, in
    // order, with the edge's direction; a sample is inside by the edges
    // crossing the row to its right (their count, or their winding).
    struct Crossing {
        double x;
        int direction;
    };
    std::vector<Crossing> crossings;
    std::vector<int> inside(std::size_t(box.x1 - box.x0));
    for (int y = box.y0; y < box.y1; ++y) {
        std::fill(inside.begin(), inside.end(), 0);
        for (int sy = 0; sy < samples; ++sy) {
            const double py = (y + (sy + 0.5) / samples) / scale_;
            crossings.clear();
            for (const auto& line : flat.lines) {
                for (std::size_t i = 0; i < line.size(); ++i) {
                    // The modulo adds the edge from the last point to the first, so open lines are
                    // filled as if closed.
                    const Point a = line[i], b = line[(i + 1) % line.size()];
                    // This half-open test counts a vertex where an edge ends and the next goes on
                    // in the same direction once, and drops horizontal edges, so the division
                    // below never has a zero divisor.
                    if ((a.y <= py) != (b.y <= py)) {
                        crossings.push_back({a.x + (py - a.y) / (b.y - a.y) * (b.x - a.x), b.y > a.y ? 1 : -1});
                    }
                }
            }
            if (crossings.empty()) continue;
            std::sort(crossings.begin(), crossings.end(), [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
            int winding = 0, count = int(crossings.size());
            for (const auto& c : crossings) winding += c.direction;
            // Samples run left to right, so next only moves forward within a sample row. For a
            // rectangle crossed at x = 2 and x = 6, a sample at 1 has count 2 and winding 0
            // (outside), at 4 count 1 and a non-zero winding (inside), at 7 count 0.
            std::size_t next = 0;
            for (int x = box.x0; x < box.x1; ++x) {
                for (int sx = 0; sx < samples; ++sx) {
                    const double px = (x + (sx + 0.5) / samples) / scale_;
                    // Crossings at or left of the sample no longer count.
                    while (next < crossings.size() && crossings[next].x <= px) {
                        winding -= crossings[next].direction;
                        --count;
                        ++next;
                    }
                    if (evenOdd ? (count % 2 == 1) : (winding != 0)) ++inside[std::size_t(x - box.x0)];
                }
            }
        }
        for (int x = box.x0; x < box.x1; ++x) {
            blend(x, y, color, double(inside[std::size_t(x - box.x0)]) / (samples * samples));
        }
    }
}

// Coverage follows from the distance between a pixel's centre and the nearest segment, so ends and
// joins come out round and a path crossing itself is blended once per pixel. With width 2 at scale
// 2, a centre 1 point away gets 0.5, one 0.75 away gets 1 and one 1.25 away gets 0.
void GraphicsImageRendererContext::stroke(const BezierPath& path, const Color& color, const StrokeStyle& style) {
    const auto flat = flatten(path);
    const double half = style.lineWidth / 2;
    const double pixel = 1 / scale_;
    // Pixels farther from the path's box than half the width stay untouched.
    const PixelBox box = pixelBox(flat, half, scale_, bitmap_.width, bitmap_.height);
    for (int y = box.y0; y < box.y1; ++y) {
        for (int x = box.x0; x < box.x1; ++x) {
            const Point p{(x + 0.5) / scale_, (y + 0.5) / scale_};
            double nearest = INFINITY;
            for (std::size_t l = 0; l < flat.lines.size(); ++l) {
                const auto& line = flat.lines[l];
                if (line.size() == 1) nearest = std::min(nearest, distanceToSegment(p, line[0], line[0]));
                for (std::size_t i = 0; i + 1 < line.size(); ++i) {
                    nearest = std::min(nearest, distanceToSegment(p, line[i], line[i + 1]));
                }
                // The closing segment matters from three points on; with two it would repeat the
                // one just measured.
                if (flat.closed[l] && line.size() > 2) {
                    nearest = std::min(nearest, distanceToSegment(p, line.back(), line.front()));
                }
            }
            // Anti-aliased edge one pixel wide.
            blend(x, y, color, std::clamp((half - nearest) / pixel + 0.5, 0.0, 1.0));
        }
    }
}

GraphicsImageRenderer::GraphicsImageRenderer(Size size, GraphicsImageRendererFormat format)
    : size_(size), format_(format) {}

Image GraphicsImageRenderer::image(const std::function<void(GraphicsImageRendererContext&)>& actions) const {
    // Rounds up so that a partial pixel still has room: 10.5 points at scale 3 give 32 pixels.
    const int width = static_cast<int>(std::ceil(size_.width * format_.scale));
    const int height = static_cast<int>(std::ceil(size_.height * format_.scale));
    if (width <= 0 || height <= 0) return Image();
    Bitmap bitmap{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 0)};
    if (format_.opaque) {
        // Only alpha is set, so an opaque image starts black rather than clear.
        for (std::size_t i = 3; i < bitmap.rgba.size(); i += 4) bitmap.rgba[i] = 255;
    }
    GraphicsImageRendererContext context(bitmap, format_.scale);
    if (actions) actions(context);
    return Image::fromBitmap(std::move(bitmap), format_.scale);
}

}  // namespace platform::ui
