#pragma once
// A small software raster for the image helpers: a bitmap context of a size
// and scale, images drawn into rectangles (nearest-pixel sampling, their
// orientation applied, source-over blending with an opacity), colour fills
// and layer rendering (background, axial/radial/conic gradients, border,
// contents, sublayers).
#include <optional>

#include "platform/uikit/Color.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/Layer.hpp"
#include "platform/uikit/Rect.hpp"

namespace brasko::detail {

class Canvas {
public:
    /// A transparent context of the size at the scale; nothing when it would
    /// have no pixels.
    static std::optional<Canvas> make(platform::ui::Size size, double scale);

    void fill(const platform::ui::Rect& rect, const platform::ui::Color& color, double opacity = 1);
    /// Draws the image's pixels into the rectangle; an image without pixels
    /// draws nothing.
    void draw(const platform::ui::Image& image, const platform::ui::Rect& rect, double opacity = 1);
    /// Renders the layer (its frame in this context's coordinates, moved by
    /// `offset`) and its sublayers.
    void render(const platform::ui::Layer& layer, platform::ui::Point offset = {}, double opacity = 1);

    /// The drawn image: the bitmap at the context's scale, orientation up.
    platform::ui::Image image() const;
    double scale() const { return scale_; }

private:
    Canvas(platform::ui::Bitmap bitmap, double scale) : bitmap_(std::move(bitmap)), scale_(scale) {}
    struct PixelRect {
        int x0, y0, x1, y1;
    };
    PixelRect pixels(const platform::ui::Rect& rect) const;
    void blend(int x, int y, double r, double g, double b, double a);

    platform::ui::Bitmap bitmap_;
    double scale_;
};

}  // namespace brasko::detail
