/*
 * Makes new images by turning, resizing, cropping or fading an existing one, or by painting a
 * colour or a layer. The work goes through a Canvas: make one, draw into it, take its image. Sizes
 * are in points and the scale turns them into pixels. A canvas without pixels gives no image,
 * which some functions pass on and others answer with the source image.
 */
#include "Brasko/ImageHelpers.hpp"

#include <algorithm>
#include <cmath>

#include "ImageRaster.hpp"
#include "platform/uikit/Screen.hpp"

namespace brasko {
namespace {

using detail::Canvas;
using platform::ui::Bitmap;
using platform::ui::Image;
using platform::ui::Rect;
using platform::ui::Size;

// Draws the image at the origin with `drawn` size into a context of that
// size and scale.
std::optional<Image> redraw(const Image& image, Size drawn, double scale, double opacity = 1) {
    auto canvas = Canvas::make(drawn, scale);
    if (!canvas) return std::nullopt;
    // An image without pixels would draw nothing, so it keeps its name and takes the new size and
    // scale. The canvas check comes first, so an empty size still gives nullopt.
    if (image.bitmap() == nullptr) return Image(image.name(), drawn, scale);
    canvas->draw(image, Rect{{0, 0}, drawn}, opacity);
    return canvas->image();
}

}  // namespace

std::optional<Image> upright(const Image& image) {
    if (image.imageOrientation() == platform::ui::ImageOrientation::up) return image;
    // Drawing applies the orientation, and the canvas hands its image back as up.
    return redraw(image, image.size(), image.scale());
}

std::optional<Image> resized(const Image& image, Size target, bool keepAspectRatio, std::optional<double> scale) {
    Size drawn = target;
    if (keepAspectRatio) {
        const double heightRatio = target.height / image.size().height;
        const double widthRatio = target.width / image.size().width;
        // The smaller ratio fits the whole image inside the target: 200 x 100 into 100 x 100 has
        // ratios 1 and 0.5, giving 100 x 50.
        const double factor = heightRatio < widthRatio ? heightRatio : widthRatio;
        drawn = {image.size().width * factor, image.size().height * factor};
    }
    return redraw(image, drawn, scale.value_or(platform::ui::Screen::nativeScale()));
}

Image croppedToFill(const Image& image, Size target) {
    const Bitmap* bitmap = image.bitmap();
    if (bitmap == nullptr) return image;
    const double w = bitmap->width, h = bitmap->height;
    const double W = target.width, H = target.height;
    const double r = W / H;
    Rect crop;
    // A wide target keeps the full bitmap width: 400 x 400 pixels for a 200 x 100 target gives r =
    // 2 and a crop 200 high, starting at y = 100.
    if (W > H) {
        const double height = w / r;
        crop = {0, (h - height) / 2, w, height};
    } else if (W < H) {
        const double width = r * h;
        crop = {(w - width) / 2, 0, width, h};
    } else {
        const double side = std::min(w, h);
        crop = {(w - side) / 2, (h - side) / 2, side, side};
    }
    // The computed side can exceed the bitmap and make the origin negative; this keeps the row
    // copy below within the pixels.
    crop = crop.intersection(Rect{0, 0, w, h});
    if (crop.isNull() || !std::isfinite(r)) return image;
    // Whole pixels of the crop (the platform crops on the pixel grid).
    const int x0 = static_cast<int>(std::floor(crop.minX() + 1e-9));
    const int y0 = static_cast<int>(std::floor(crop.minY() + 1e-9));
    const int x1 = static_cast<int>(std::ceil(crop.maxX() - 1e-9));
    const int y1 = static_cast<int>(std::ceil(crop.maxY() - 1e-9));
    if (x1 <= x0 || y1 <= y0) return image;
    Bitmap part{x1 - x0, y1 - y0, {}};
    part.rgba.reserve(static_cast<std::size_t>(part.width) * part.height * 4);
    for (int y = y0; y < y1; ++y) {
        const auto* row = &bitmap->rgba[(static_cast<std::size_t>(y) * bitmap->width + x0) * 4];
        part.rgba.insert(part.rgba.end(), row, row + static_cast<std::size_t>(part.width) * 4);
    }
    const Image cropped = Image::fromBitmap(std::move(part), image.scale(), image.imageOrientation());
    // At scale 1 a target of 200 x 100 points is exactly 200 x 100 pixels.
    auto drawn = redraw(cropped, target, 1);
    return drawn ? *drawn : image;
}

std::optional<Image> makeImage(const platform::ui::Color& color, Size size) {
    auto canvas = Canvas::make(size, platform::ui::Screen::nativeScale());
    if (!canvas) return std::nullopt;
    canvas->fill(Rect{{0, 0}, size}, color);
    return canvas->image();
}

std::optional<Image> makeImage(platform::ui::Layer& layer, Size size) {
    // Changes the caller's layer, which keeps this frame afterwards. At the origin with the
    // canvas's size, the layer fills it.
    layer.setFrame(Rect{{0, 0}, size});
    auto canvas = Canvas::make(size, 1);
    if (!canvas) return std::nullopt;
    canvas->render(layer);
    return canvas->image();
}

Image withAlpha(const Image& image, double alpha) {
    auto drawn = redraw(image, image.size(), image.scale(), alpha);
    return drawn ? *drawn : image;
}

}  // namespace brasko
