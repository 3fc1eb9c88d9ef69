#pragma once
// An image handle: asset name, size in points, scale, rendering mode and
// orientation, with an optional RGBA bitmap for the few helpers that crop,
// fade or encode, and for the screenshot. A drawn image's pixels may be made
// on first use (`drawnOnFirstUse`): its size, scale and rendering mode are
// known without them, and every copy shares the one drawing. Named images come from a registry
// that tests fill (a reset empties it), then from the main bundle's image
// catalogue ("Assets.json", see src/AssetCatalog.hpp); `Image::fromData`
// decodes PNG and JPEG bytes.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/EdgeInsets.hpp"
#include "platform/uikit/Size.hpp"

namespace platform::ui {

enum class ImageRenderingMode { automatic = 0, alwaysOriginal = 1, alwaysTemplate = 2 };
enum class ImageOrientation { up = 0, down, left, right, upMirrored, downMirrored, leftMirrored, rightMirrored };
enum class ImageResizingMode { tile = 0, stretch = 1 };

/// Pixels, 8-bit RGBA, rows top to bottom.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    friend bool operator==(const Bitmap&, const Bitmap&) = default;
};

class Image {
public:
    /// The empty image (`UIImage()`): zero size, no name.
    Image() = default;
    Image(std::string name, Size size, double scale = 1);
    // Copies, moves and the destructor are defined in Image.cpp (generated
    // once rather than in every source that passes an image around).
    Image(const Image&);
    Image(Image&&) noexcept;
    Image& operator=(const Image&);
    Image& operator=(Image&&) noexcept;
    ~Image();
    static Image fromBitmap(Bitmap bitmap, double scale = 1,
                            ImageOrientation orientation = ImageOrientation::up);

    /// A registered image, else the main bundle's catalogue image of that
    /// name (drawn, with pixels), or nothing.
    static std::optional<Image> named(std::string_view name);
    /// The names of the main bundle catalogue's images, sorted.
    static std::vector<std::string> assetNames();
    static void registerNamed(std::string name, Image image);
    /// A symbol image (`Image(systemName:)`): always present, 20 x 20 points.
    static Image systemNamed(std::string_view symbol);
    /// Decodes PNG or JPEG bytes; nothing when they are not an image.
    static std::optional<Image> fromData(const std::vector<std::uint8_t>& data, double scale = 1);
    /// An image of that size and scale whose pixels are those of `draw`'s
    /// image, drawn when they are first asked for (once for all copies; an
    /// image without pixels from `draw` leaves this one without).
    static Image drawnOnFirstUse(Size size, double scale, std::function<Image()> draw);
    /// PNG bytes of the bitmap; nothing for an image without pixels.
    std::optional<std::vector<std::uint8_t>> pngData() const;

    const std::string& name() const { return name_; }
    Size size() const { return size_; }
    double scale() const { return scale_; }
    bool isEmpty() const { return size_.width <= 0 || size_.height <= 0; }
    ImageRenderingMode renderingMode() const { return renderingMode_; }
    ImageOrientation imageOrientation() const { return orientation_; }
    EdgeInsets capInsets() const { return capInsets_; }
    ImageResizingMode resizingMode() const { return resizingMode_; }
    bool flipsForRightToLeftLayoutDirection() const { return flipsForRTL_; }
    bool isSymbol() const { return symbol_; }
    /// The pixels, when the image has any (drawn now if they are made on
    /// first use).
    const Bitmap* bitmap() const;

    Image withRenderingMode(ImageRenderingMode mode) const;
    Image resizableImage(EdgeInsets capInsets,
                         ImageResizingMode mode = ImageResizingMode::tile) const;
    Image withHorizontallyFlippedOrientation() const;
    Image imageFlippedForRightToLeftLayoutDirection() const;
    Image withOrientation(ImageOrientation orientation) const;
    /// "name" or "<bitmap WxH>" or "<empty>": for dumps.
    std::string description() const;

    /// Same asset, size, scale, mode and orientation, and equal pixels.
    friend bool operator==(const Image& l, const Image& r);

private:
    std::string name_;
    Size size_;
    double scale_ = 1;
    ImageRenderingMode renderingMode_ = ImageRenderingMode::automatic;
    ImageOrientation orientation_ = ImageOrientation::up;
    EdgeInsets capInsets_;
    ImageResizingMode resizingMode_ = ImageResizingMode::tile;
    bool flipsForRTL_ = false;
    bool symbol_ = false;
    std::shared_ptr<const Bitmap> bitmap_;
    struct PixelsOnFirstUse;
    std::shared_ptr<PixelsOnFirstUse> onFirstUse_;
};

}  // namespace platform::ui
