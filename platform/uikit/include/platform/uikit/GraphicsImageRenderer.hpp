#pragma once
// `UIGraphicsImageRenderer`: draws paths into a new bitmap image of a size in
// points at a format's scale. Fills (non-zero or even-odd) and strokes are
// rasterised with anti-aliased edges; curves and arcs are flattened. Strokes
// are drawn as the set of points within half the line width of the path, so
// joins and caps come out round (the caps and joins the system draws for
// closed paths and round styles; a butt or square cap on an open end is drawn
// round too).
#include <functional>
#include <optional>

#include "platform/uikit/BezierPath.hpp"
#include "platform/uikit/Color.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/Size.hpp"

namespace platform::ui {

struct GraphicsImageRendererFormat {
    double scale = 1;
    bool opaque = false;
    /// The device's preferred format: the main screen's scale, opaque.
    static GraphicsImageRendererFormat preferred();
};

struct StrokeStyle {
    double lineWidth = 1;
    LineCap lineCap = LineCap::butt;
    LineJoin lineJoin = LineJoin::miter;
    double miterLimit = 10;
};

class GraphicsImageRendererContext {
public:
    void fill(const BezierPath& path, const Color& color, bool evenOdd = false);
    void stroke(const BezierPath& path, const Color& color, const StrokeStyle& style);

private:
    friend class GraphicsImageRenderer;
    GraphicsImageRendererContext(Bitmap& bitmap, double scale) : bitmap_(bitmap), scale_(scale) {}
    void blend(int x, int y, const Color& color, double coverage);
    Bitmap& bitmap_;
    double scale_;
};

class GraphicsImageRenderer {
public:
    GraphicsImageRenderer(Size size, GraphicsImageRendererFormat format);
    /// The drawn image (an opaque format starts black, otherwise
    /// transparent); an empty image when the size gives no pixels.
    Image image(const std::function<void(GraphicsImageRendererContext&)>& actions) const;

private:
    Size size_;
    GraphicsImageRendererFormat format_;
};

}  // namespace platform::ui
