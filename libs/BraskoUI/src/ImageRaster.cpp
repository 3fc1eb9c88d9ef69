/*
 * Draws rectangles, images and layer trees into a buffer of four bytes per pixel. A canvas starts
 * transparent; rectangles in points become clamped pixel ranges, and the loops over those ranges
 * hand each pixel to one blend step. That step does no bounds check and relies on the clamping.
 * Colours are stored without being multiplied by their alpha.
 */
#include "ImageRaster.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/uikit/GradientLayer.hpp"

namespace brasko::detail {
namespace {

using platform::ui::Bitmap;
using platform::ui::Color;
using platform::ui::GradientLayer;
using platform::ui::GradientType;
using platform::ui::Image;
using platform::ui::ImageOrientation;
using platform::ui::Point;
using platform::ui::Rect;

int pixelCount(double points, double scale) {
    const double exact = points * scale;
    // Written as a negated comparison so that NaN also gives 0.
    if (!(exact > 0) || !std::isfinite(exact)) return 0;
    // Part of a pixel takes a whole one: 10.1 points at scale 3 are 30.3 and give 31. The slack
    // keeps 30.0000000001 at 30.
    return static_cast<int>(std::ceil(exact - 1e-9));
}

bool sideways(ImageOrientation o) {
    return o == ImageOrientation::left || o == ImageOrientation::right || o == ImageOrientation::leftMirrored ||
           o == ImageOrientation::rightMirrored;
}

// The stored pixel shown at (x, y) of the upright picture of a bitmap of
// w x h pixels in the orientation (the orientations' EXIF meaning).
std::pair<int, int> sourcePixel(ImageOrientation o, int x, int y, int w, int h) {
    // For the sideways cases x runs over the stored height and y over the stored width. With a 4 x
    // 3 bitmap marked right, the shown picture is 3 x 4 and its top-left pixel comes from stored
    // (0, 2).
    switch (o) {
        case ImageOrientation::up: return {x, y};
        case ImageOrientation::down: return {w - 1 - x, h - 1 - y};
        case ImageOrientation::left: return {w - 1 - y, x};
        case ImageOrientation::right: return {y, h - 1 - x};
        case ImageOrientation::upMirrored: return {w - 1 - x, y};
        case ImageOrientation::downMirrored: return {x, h - 1 - y};
        case ImageOrientation::leftMirrored: return {y, x};
        case ImageOrientation::rightMirrored: return {w - 1 - y, h - 1 - x};
    }
    return {x, y};
}

Color interpolate(const GradientLayer& g, double t) {
    const auto& colors = g.colors;
    if (colors.empty()) return Color::clear();
    if (colors.size() == 1) return colors.front();
    std::vector<double> stops = g.locations;
    // Locations count only when there is one per colour; otherwise the stops are spread evenly, so
    // three colours sit at 0, 0.5 and 1. The single-colour return above keeps the divisor from
    // being zero.
    if (stops.size() != colors.size()) {
        stops.clear();
        for (std::size_t i = 0; i < colors.size(); ++i) stops.push_back(double(i) / double(colors.size() - 1));
    }
    if (t <= stops.front()) return colors.front();
    if (t >= stops.back()) return colors.back();
    for (std::size_t i = 1; i < stops.size(); ++i) {
        // Stops must ascend, as the first one at or above t closes the segment. With stops 0, 0.5
        // and 1, t = 0.75 falls in the second segment and f is 0.5.
        if (t <= stops[i]) {
            const double span = stops[i] - stops[i - 1];
            const double f = span > 0 ? (t - stops[i - 1]) / span : 1;
            const Color& a = colors[i - 1];
            const Color& b = colors[i];
            // Components are mixed as they stand and labelled with the earlier colour's space, so
            // neighbouring colours need to share one.
            return {a.red + (b.red - a.red) * f, a.green + (b.green - a.green) * f,
                    a.blue + (b.blue - a.blue) * f, a.alpha + (b.alpha - a.alpha) * f, a.space};
        }
    }
    return colors.back();
}

// Where a unit-square point lies along the gradient, 0...1.
double gradientPosition(const GradientLayer& g, double u, double v) {
    const double dx = g.endPoint.x - g.startPoint.x;
    const double dy = g.endPoint.y - g.startPoint.y;
    const double length2 = dx * dx + dy * dy;
    // Equal start and end points give no direction and would divide by zero below.
    if (length2 <= 0) return 0;
    switch (g.type) {
        case GradientType::axial:
            // Projects the point onto the line from start to end. Points before the start or past
            // the end fall outside 0...1, and interpolate gives them the end colours.
            return ((u - g.startPoint.x) * dx + (v - g.startPoint.y) * dy) / length2;
        case GradientType::radial:
            // Reaches 1 at the end point's distance. Distances are measured in the unit square, so
            // the rings stretch to ellipses in a layer that is not square.
            return std::hypot(u - g.startPoint.x, v - g.startPoint.y) / std::sqrt(length2);
        case GradientType::conic: {
            // The sweep begins in the direction of the end point; negative differences are wrapped
            // by a full turn.
            const double base = std::atan2(dy, dx);
            double angle = std::atan2(v - g.startPoint.y, u - g.startPoint.x) - base;
            while (angle < 0) angle += 2 * std::numbers::pi;
            return angle / (2 * std::numbers::pi);
        }
    }
    return 0;
}

}  // namespace

std::optional<Canvas> Canvas::make(platform::ui::Size size, double scale) {
    const int w = pixelCount(size.width, scale);
    const int h = pixelCount(size.height, scale);
    if (w <= 0 || h <= 0) return std::nullopt;
    Bitmap bitmap{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4, 0)};
    return Canvas(std::move(bitmap), scale);
}

// Rounds the edges, not the size, so rectangles that share an edge meet without gap or overlap: at
// scale 2 an edge at 10.3 becomes pixel 21 for both. A rectangle wholly outside the canvas gives
// an empty range.
Canvas::PixelRect Canvas::pixels(const Rect& rect) const {
    const Rect r = rect.standardized();
    auto clampX = [&](double v) { return std::clamp(static_cast<int>(std::lround(v * scale_)), 0, bitmap_.width); };
    auto clampY = [&](double v) { return std::clamp(static_cast<int>(std::lround(v * scale_)), 0, bitmap_.height); };
    return {clampX(r.minX()), clampY(r.minY()), clampX(r.maxX()), clampY(r.maxY())};
}

void Canvas::blend(int x, int y, double r, double g, double b, double a) {
    // Besides saving work, this keeps oa above zero for the division below.
    if (a <= 0) return;
    auto* p = &bitmap_.rgba[(static_cast<std::size_t>(y) * bitmap_.width + x) * 4];
    const double da = p[3] / 255.0;
    // Half-transparent red over opaque white has a = 0.5 and da = 1, so oa is 1, red stays 255 and
    // green becomes 0.5, stored as 128. Over a transparent pixel da is 0 and the source colour is
    // kept as it is.
    const double oa = a + da * (1 - a);
    auto channel = [&](double source, std::uint8_t dest) {
        const double c = (source * a + dest / 255.0 * da * (1 - a)) / oa;
        return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255));
    };
    p[0] = channel(r, p[0]);
    p[1] = channel(g, p[1]);
    p[2] = channel(b, p[2]);
    p[3] = static_cast<std::uint8_t>(std::lround(std::clamp(oa, 0.0, 1.0) * 255));
}

void Canvas::fill(const Rect& rect, const Color& color, double opacity) {
    const PixelRect px = pixels(rect);
    const double a = std::clamp(color.alpha * opacity, 0.0, 1.0);
    for (int y = px.y0; y < px.y1; ++y) {
        for (int x = px.x0; x < px.x1; ++x) blend(x, y, color.red, color.green, color.blue, a);
    }
}

void Canvas::draw(const Image& image, const Rect& rect, double opacity) {
    const Bitmap* source = image.bitmap();
    if (source == nullptr || source->width <= 0 || source->height <= 0) return;
    const Rect r = rect.standardized();
    if (r.width() <= 0 || r.height() <= 0) return;
    const ImageOrientation o = image.imageOrientation();
    // A sideways image swaps its sides when shown, so sampling works in shown coordinates and
    // sourcePixel maps back to stored ones.
    const int shownW = sideways(o) ? source->height : source->width;
    const int shownH = sideways(o) ? source->width : source->height;
    const PixelRect px = pixels(r);
    const double x0 = r.minX() * scale_, y0 = r.minY() * scale_;
    const double pw = r.width() * scale_, ph = r.height() * scale_;
    for (int y = px.y0; y < px.y1; ++y) {
        // Samples at the pixel's centre: two source rows over four pixels give 0.25, 0.75, 1.25
        // and 1.75, so rows 0, 0, 1, 1. The clamp is needed because the loop uses rounded edges
        // while y0 and ph are not rounded.
        const int dy = std::clamp(static_cast<int>((y + 0.5 - y0) / ph * shownH), 0, shownH - 1);
        for (int x = px.x0; x < px.x1; ++x) {
            const int dx = std::clamp(static_cast<int>((x + 0.5 - x0) / pw * shownW), 0, shownW - 1);
            auto [sx, sy] = sourcePixel(o, dx, dy, source->width, source->height);
            const auto* s = &source->rgba[(static_cast<std::size_t>(sy) * source->width + sx) * 4];
            blend(x, y, s[0] / 255.0, s[1] / 255.0, s[2] / 255.0, s[3] / 255.0 * opacity);
        }
    }
}

// Paints background, gradient, contents, sublayers and then the border, so the border lies on top.
// Opacity multiplies down the tree: a layer at 0.5 inside another at 0.5 blends at 0.25.
void Canvas::render(const platform::ui::Layer& layer, Point offset, double opacity) {
    if (layer.isHidden()) return;
    const double alpha = opacity * layer.opacity();
    const Rect frame = layer.frame().offsetBy(offset.x, offset.y);
    if (auto background = layer.backgroundColor()) fill(frame, *background, alpha);
    if (const auto* gradient = dynamic_cast<const GradientLayer*>(&layer)) {
        const PixelRect px = pixels(frame);
        const Rect f = frame.standardized();
        for (int y = px.y0; y < px.y1; ++y) {
            const double v = f.height() > 0 ? ((y + 0.5) / scale_ - f.minY()) / f.height() : 0;
            for (int x = px.x0; x < px.x1; ++x) {
                const double u = f.width() > 0 ? ((x + 0.5) / scale_ - f.minX()) / f.width() : 0;
                const Color c = interpolate(*gradient, gradientPosition(*gradient, u, v));
                blend(x, y, c.red, c.green, c.blue, std::clamp(c.alpha * alpha, 0.0, 1.0));
            }
        }
    }
    if (layer.contents) draw(*layer.contents, frame, alpha);
    // Sublayer frames are relative to this layer's bounds, so a bounds origin of y = 30 moves them
    // up by 30.
    const Point inner{frame.minX() - layer.bounds().origin.x, frame.minY() - layer.bounds().origin.y};
    for (const auto& sub : layer.sublayers()) render(*sub, inner, alpha);
    if (layer.borderWidth > 0 && layer.borderColor) {
        const Rect f = frame.standardized();
        // Limited to half of each side so that opposite strips cannot cross.
        const double w = std::min({layer.borderWidth, f.width() / 2, f.height() / 2});
        fill({f.minX(), f.minY(), f.width(), w}, *layer.borderColor, alpha);
        fill({f.minX(), f.maxY() - w, f.width(), w}, *layer.borderColor, alpha);
        // The side strips leave out the corners already painted by the top and bottom ones; a
        // translucent border would otherwise be darker there.
        fill({f.minX(), f.minY() + w, w, f.height() - 2 * w}, *layer.borderColor, alpha);
        fill({f.maxX() - w, f.minY() + w, w, f.height() - 2 * w}, *layer.borderColor, alpha);
    }
}

Image Canvas::image() const { return Image::fromBitmap(bitmap_, scale_, ImageOrientation::up); }

}  // namespace brasko::detail
