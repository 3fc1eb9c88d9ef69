/*
 * Builds images and serves their pixels, size and naming. An image can hold a shared immutable
 * bitmap or a shared drawing that runs when its pixels are first asked for; copies share either
 * one, so the methods that return a changed copy leave the pixels alone. Lookup by name tries
 * images registered at run time first and then the asset catalogue. Decoding and PNG encoding go
 * through a library opened on demand and yield nothing when it is absent.
 */
#include "platform/uikit/Image.hpp"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <fmt/format.h>

#include <cmath>
#include <map>
#include <mutex>

#include "AssetCatalog.hpp"
#include "platform/core/LateLibrary.hpp"
#include "platform/core/ResetHooks.hpp"

#ifndef QUORVO_STB_SONAME
#error "QUORVO_STB_SONAME must name libstb's soname"
#endif

namespace platform::ui {
namespace {

// stb, opened on the first image decoded or encoded rather than at every
// start. Without it no image decodes or encodes (the reason is printed once).
struct Stb {
    decltype(&::stbi_load_from_memory) load_from_memory = nullptr;
    decltype(&::stbi_image_free) image_free = nullptr;
    decltype(&::stbi_write_png_to_func) write_png_to_func = nullptr;
};

// Each slot takes its type from stb's own declaration, so the name beside it must be that same
// function's; a mismatch would call through the wrong signature.
LateFunctions<Stb> stbLibrary(QUORVO_STB_SONAME, [](Stb& s) {
    return std::vector<LateSymbol>{{"stbi_load_from_memory", slot(s.load_from_memory)},
                                   {"stbi_image_free", slot(s.image_free)},
                                   {"stbi_write_png_to_func", slot(s.write_png_to_func)}};
});

const Stb* stb() { return stbLibrary.getOrSayOnce("Image"); }

struct ImageRegistry {
    std::mutex mutex;
    std::map<std::string, Image, std::less<>> images;
};
ImageRegistry& imageRegistry() {
    static ImageRegistry r;
    // A static initialiser runs once, so the hook is registered a single time. The hook empties
    // only the registered images; lookups then fall through to the catalogue.
    static bool hooked = [] {
        registerResetHook("platform.ui.namedImages", [] {
            std::lock_guard lock(imageRegistry().mutex);
            imageRegistry().images.clear();
        });
        return true;
    }();
    (void)hooked;
    return r;
}
}  // namespace

// The pixels of an image drawn on first use, shared by its copies.
struct Image::PixelsOnFirstUse {
    std::function<Image()> draw;
    int width = 0, height = 0;  // what the drawing will be, for descriptions
    std::once_flag drawn;
    std::shared_ptr<const Bitmap> pixels;

    const Bitmap* get() {
        // Threads asking at the same moment wait for one drawing. If draw throws, the flag stays
        // unset and the next request tries again. The drawing must not ask for its own image's
        // pixels, as that would re-enter the same call_once.
        std::call_once(drawn, [this] {
            if (!draw) return;
            const Image made = draw();
            // The drawing may return an image that is itself still undrawn. That one is drawn
            // first, and its pixels are then shared so that they outlive the local made.
            pixels = made.bitmap_ || !made.onFirstUse_ ? made.bitmap_
                                                       : (made.onFirstUse_->get(), made.onFirstUse_->pixels);
            draw = nullptr;  // what it captured is no longer needed
        });
        return pixels.get();
    }
};

Image::Image(std::string name, Size size, double scale) : name_(std::move(name)), size_(size), scale_(scale) {}
Image::Image(const Image&) = default;
Image::Image(Image&&) noexcept = default;
Image& Image::operator=(const Image&) = default;
Image& Image::operator=(Image&&) noexcept = default;
Image::~Image() = default;

// The size is in points, with the sides swapped for sideways orientations: 300 x 200 pixels at
// scale 2 become 150 x 100, or 100 x 150 for left. A scale of zero or less counts as 1, which
// keeps the divisions valid.
Image Image::fromBitmap(Bitmap bitmap, double scale, ImageOrientation orientation) {
    Image img;
    img.scale_ = scale > 0 ? scale : 1;
    img.orientation_ = orientation;
    const bool sideways = orientation == ImageOrientation::left || orientation == ImageOrientation::right ||
                          orientation == ImageOrientation::leftMirrored ||
                          orientation == ImageOrientation::rightMirrored;
    const double w = bitmap.width / img.scale_, h = bitmap.height / img.scale_;
    img.size_ = sideways ? Size{h, w} : Size{w, h};
    img.bitmap_ = std::make_shared<const Bitmap>(std::move(bitmap));
    return img;
}

// The size is known at once, without drawing. It is not checked against what draw later returns,
// so the caller must make the two agree.
Image Image::drawnOnFirstUse(Size size, double scale, std::function<Image()> draw) {
    Image img;
    img.size_ = size;
    img.scale_ = scale > 0 ? scale : 1;
    img.onFirstUse_ = std::make_shared<PixelsOnFirstUse>();
    img.onFirstUse_->draw = std::move(draw);
    img.onFirstUse_->width = static_cast<int>(std::ceil(size.width * img.scale_));
    img.onFirstUse_->height = static_cast<int>(std::ceil(size.height * img.scale_));
    return img;
}

// May run the drawing, and returns null when there are no pixels, as for a symbol. Shared state
// owns the result, so keep an image that holds it alive while using the pointer.
const Bitmap* Image::bitmap() const {
    if (bitmap_ || !onFirstUse_) return bitmap_.get();
    return onFirstUse_->get();
}

std::optional<Image> Image::named(std::string_view name) {
    {
        // The lock covers just the registry search. The catalogue runs unlocked, so code it
        // reaches can use the registry without deadlocking on this mutex.
        auto& r = imageRegistry();
        std::lock_guard lock(r.mutex);
        if (auto it = r.images.find(name); it != r.images.end()) return it->second;
    }
    auto drawn = assets::catalogImage(name);
    if (drawn) drawn->name_ = std::string(name);
    return drawn;
}

std::vector<std::string> Image::assetNames() { return assets::catalogNames(); }

void Image::registerNamed(std::string name, Image image) {
    // Copies name before it is moved into the map as the key. An image that already has a name
    // keeps it, whatever key it is stored under; a repeated key replaces the earlier image.
    if (image.name_.empty()) image.name_ = name;
    auto& r = imageRegistry();
    std::lock_guard lock(r.mutex);
    r.images[std::move(name)] = std::move(image);
}

Image Image::systemNamed(std::string_view symbol) {
    Image img(std::string(symbol), {20, 20}, 3);
    img.symbol_ = true;
    img.renderingMode_ = ImageRenderingMode::alwaysTemplate;
    return img;
}

std::optional<Image> Image::fromData(const std::vector<std::uint8_t>& data, double scale) {
    // The length is passed to the decoder as an int, so larger input is refused.
    if (data.empty() || data.size() > std::size_t(INT32_MAX)) return std::nullopt;
    int w = 0, h = 0, channels = 0;
    const Stb* library = stb();
    if (!library) return std::nullopt;
    // The final 4 asks for four channels whatever the source has, which matches the w * h * 4
    // bytes copied below.
    unsigned char* pixels = library->load_from_memory(data.data(), int(data.size()), &w, &h, &channels, 4);
    if (!pixels) return std::nullopt;
    Bitmap bitmap{w, h, std::vector<std::uint8_t>(pixels, pixels + std::size_t(w) * std::size_t(h) * 4)};
    library->image_free(pixels);
    return fromBitmap(std::move(bitmap), scale);
}

std::optional<std::vector<std::uint8_t>> Image::pngData() const {
    const Bitmap* pixels = bitmap();
    if (!pixels || pixels->width <= 0 || pixels->height <= 0) return std::nullopt;
    const Stb* library = stb();
    if (!library) return std::nullopt;
    std::vector<std::uint8_t> out;
    auto write = [](void* context, void* data, int size) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(context);
        const auto* b = static_cast<const std::uint8_t*>(data);
        v->insert(v->end(), b, b + size);
    };
    if (!library->write_png_to_func(write, &out, pixels->width, pixels->height, 4, pixels->rgba.data(),
                                    pixels->width * 4)) {
        return std::nullopt;
    }
    return out;
}

Image Image::withRenderingMode(ImageRenderingMode mode) const {
    Image i = *this;
    i.renderingMode_ = mode;
    return i;
}

Image Image::resizableImage(EdgeInsets capInsets, ImageResizingMode mode) const {
    Image i = *this;
    i.capInsets_ = capInsets;
    i.resizingMode_ = mode;
    return i;
}

// Flipping twice gives the original back, and sideways orientations map to sideways ones, so size_
// needs no change.
Image Image::withHorizontallyFlippedOrientation() const {
    Image i = *this;
    switch (orientation_) {
        case ImageOrientation::up: i.orientation_ = ImageOrientation::upMirrored; break;
        case ImageOrientation::upMirrored: i.orientation_ = ImageOrientation::up; break;
        case ImageOrientation::down: i.orientation_ = ImageOrientation::downMirrored; break;
        case ImageOrientation::downMirrored: i.orientation_ = ImageOrientation::down; break;
        case ImageOrientation::left: i.orientation_ = ImageOrientation::rightMirrored; break;
        case ImageOrientation::rightMirrored: i.orientation_ = ImageOrientation::left; break;
        case ImageOrientation::right: i.orientation_ = ImageOrientation::leftMirrored; break;
        case ImageOrientation::leftMirrored: i.orientation_ = ImageOrientation::right; break;
    }
    return i;
}

Image Image::imageFlippedForRightToLeftLayoutDirection() const {
    Image i = *this;
    i.flipsForRTL_ = true;
    return i;
}

Image Image::withOrientation(ImageOrientation orientation) const {
    Image i = *this;
    i.orientation_ = orientation;
    return i;
}

// An undrawn image is described from its stored dimensions, so printing it does not run its
// drawing.
std::string Image::description() const {
    if (!name_.empty()) return name_;
    if (bitmap_) return fmt::format("<bitmap {}x{}>", bitmap_->width, bitmap_->height);
    if (onFirstUse_) return fmt::format("<bitmap {}x{}>", onFirstUse_->width, onFirstUse_->height);
    if (isEmpty()) return "<empty>";
    return fmt::format("<image {}x{}>", size_.width, size_.height);
}

// Cheap fields are compared first and shared pixels count as equal, so undrawn images are drawn
// only when those checks leave the answer open.
bool operator==(const Image& l, const Image& r) {
    if (l.name_ != r.name_ || l.size_ != r.size_ || l.scale_ != r.scale_ || l.renderingMode_ != r.renderingMode_ ||
        l.orientation_ != r.orientation_ || l.capInsets_ != r.capInsets_ || l.symbol_ != r.symbol_ ||
        l.flipsForRTL_ != r.flipsForRTL_)
        return false;
    if (l.bitmap_ == r.bitmap_ && l.onFirstUse_ == r.onFirstUse_) return true;  // the same pixels, drawn or not
    const Bitmap* left = l.bitmap();
    const Bitmap* right = r.bitmap();
    if (left == right) return true;
    if (!left || !right) return false;
    return *left == *right;
}

}  // namespace platform::ui
