/*
 * Plays Lottie animations by drawing each frame with rlottie into a bitmap that becomes the
 * layer's contents. load reads a JSON file from a bundle and hands it to loadFromData, which
 * parses it and replaces the current animation. play starts a repeating timer whose ticks advance
 * frame_ and draw, and stop ends it and rewinds. Layout redraws the current frame when the view's
 * size has changed. A failed load leaves no animation, but keeps the name for diagnostics.
 */
#include "QuorvoUI/LottieAnimationView.hpp"

#include <rlottie.h>
#include <rlottie_capi.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/concurrency/Timer.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/LateLibrary.hpp"
#include "platform/foundation/Bundle.hpp"

#ifndef QUORVO_RLOTTIE_SONAME
#error "QUORVO_RLOTTIE_SONAME must name librlottie's soname"
#endif

namespace quorvo::ui {
namespace {

// rlottie (its C interface), opened on the first animation rather than at
// every start.
struct Rlottie {
    // The pointer types come from rlottie's own headers, so a call through them is checked against
    // the real signatures.
    decltype(&::lottie_animation_from_data) from_data = nullptr;
    decltype(&::lottie_animation_destroy) destroy = nullptr;
    decltype(&::lottie_animation_get_size) get_size = nullptr;
    decltype(&::lottie_animation_get_duration) get_duration = nullptr;
    decltype(&::lottie_animation_get_totalframe) get_totalframe = nullptr;
    decltype(&::lottie_animation_get_framerate) get_framerate = nullptr;
    decltype(&::lottie_animation_render) render = nullptr;
    decltype(&rlottie::configureModelCacheSize) configure_cache = nullptr;
};

platform::LateFunctions<Rlottie> rlottieLibrary(QUORVO_RLOTTIE_SONAME, [](Rlottie& r) {
    using platform::slot;
    // Each symbol name is paired with the member that receives its address. The cache function is
    // looked up by its C++ mangled name, which encodes size_t as unsigned long and so holds only
    // where the two are the same type.
    return std::vector<platform::LateSymbol>{
        {"lottie_animation_from_data", slot(r.from_data)},
        {"lottie_animation_destroy", slot(r.destroy)},
        {"lottie_animation_get_size", slot(r.get_size)},
        {"lottie_animation_get_duration", slot(r.get_duration)},
        {"lottie_animation_get_totalframe", slot(r.get_totalframe)},
        {"lottie_animation_get_framerate", slot(r.get_framerate)},
        {"lottie_animation_render", slot(r.render)},
        // rlottie::configureModelCacheSize(size_t)
        {"_ZN7rlottie23configureModelCacheSizeEm", slot(r.configure_cache)}};
});

// The library with its model cache off: a cached model would answer a later
// load of the same name with the first file.
std::expected<const Rlottie*, std::string> rlottie() {
    auto library = rlottieLibrary.get();
    if (library) {
        static std::once_flag configured;
        // The flag is used up only once the library has opened, so a failed attempt does not skip
        // this setting later. The error itself is passed on to the caller.
        std::call_once(configured, [&] { (*library)->configure_cache(0); });
    }
    return library;
}

}  // namespace

// The largest side a frame is drawn at: the view's size in points, capped so
// a large view does not make every tick expensive.
constexpr std::size_t kMaxSide = 256;

// Owns one parsed animation and frees it through the library that made it. The handle is null
// after a failed parse, so it must be checked before the frame queries are used.
struct LottieAnimationView::Animation {
    const Rlottie* library = nullptr;
    Lottie_Animation* lottie = nullptr;
    ~Animation() {
        if (lottie) library->destroy(lottie);
    }
    std::size_t totalFrames() const { return library->get_totalframe(lottie); }
    double frameRate() const { return library->get_framerate(lottie); }
};

LottieAnimationView::LottieAnimationView() = default;

LottieAnimationView::~LottieAnimationView() {
    if (timer_) timer_->invalidate();
}

bool LottieAnimationView::load(std::string_view name, const platform::Bundle& bundle) {
    const auto path = bundle.path(name, "json");
    std::string json;
    if (path) {
        std::ifstream file(*path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        json = text.str();
    }
    // A missing file, an unreadable one and an empty one all end here: the old animation and its
    // picture are dropped, and the name is kept so that missingPicture can report it.
    if (json.empty()) {
        stop();
        animation_.reset();
        showFrame(std::nullopt);
        name_ = std::string(name);
        platform::console::print("[LottieAnimationView] No animation named " + std::string(name));
        return false;
    }
    return loadFromData(json, name);
}

bool LottieAnimationView::loadFromData(const std::string& json, std::string_view key) {
    // Playback ends before the animation is replaced, so no tick can meet a missing one, and the
    // new one starts at frame 0.
    stop();
    name_ = std::string(key);
    drawn_ = 0;
    // The old picture goes first, so that a failed load does not leave it on show.
    showFrame(std::nullopt);
    auto library = rlottie();
    if (!library) {
        animation_.reset();
        platform::console::print("[LottieAnimationView] The animation " + name_ + " cannot be drawn: " + library.error());
        return false;
    }
    auto loaded = std::make_unique<Animation>();
    loaded->library = *library;
    loaded->lottie = loaded->library->from_data(json.c_str(), name_.c_str(), "");
    // Later code relies on these checks: tick subtracts one from the unsigned frame count, and
    // play divides by the frame rate. The negated comparison rejects NaN as well.
    if (!loaded->lottie || loaded->totalFrames() == 0 || !(loaded->frameRate() > 0)) {
        animation_.reset();
        platform::console::print("[LottieAnimationView] The animation " + name_ + " does not parse");
        return false;
    }
    animation_ = std::move(loaded);
    if (shouldRasterizeWhenIdle) draw();
    return true;
}

bool LottieAnimationView::hasAnimation() const { return animation_ != nullptr; }

std::size_t LottieAnimationView::totalFrames() const { return animation_ ? animation_->totalFrames() : 0; }

double LottieAnimationView::frameRate() const { return animation_ ? animation_->frameRate() : 0; }

double LottieAnimationView::duration() const { return animation_ ? animation_->library->get_duration(animation_->lottie) : 0; }

bool LottieAnimationView::isAnimationPlaying() const { return timer_ != nullptr; }

void LottieAnimationView::play() {
    // A timer already running is left alone, so repeated calls do not speed up playback.
    if (!animation_ || timer_) return;
    // The current frame is shown at once instead of after the first interval, which is 1/30 second
    // at 30 frames per second.
    draw();
    std::weak_ptr<LottieAnimationView> weak = weakAs<LottieAnimationView>();
    // The timer holds the view weakly, so playing does not keep the view alive, and it invalidates
    // itself if the view has gone.
    timer_ = platform::Timer::scheduledTimer(1.0 / frameRate(), true, [weak](platform::Timer& timer) {
        if (auto self = weak.lock()) {
            self->tick();
        } else {
            timer.invalidate();
        }
    });
}

// Rewinds without drawing, so the last picture stays until something draws or clears it.
void LottieAnimationView::stop() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    frame_ = 0;
}

void LottieAnimationView::tick() {
    // With 60 frames the last index is 59; from there a loop goes back to 0.
    const auto last = totalFrames() - 1;
    if (frame_ < last) {
        ++frame_;
    } else if (loopMode == LoopMode::loop) {
        frame_ = 0;
    } else {
        // Played once: the last frame stays.
        if (timer_) timer_->invalidate();
        timer_.reset();
        return;
    }
    draw();
}

void LottieAnimationView::layoutSubviews() {
    View::layoutSubviews();
    // A frame drawn at another size (before the view was laid out, or while
    // it was idle) is drawn again at the size the view now has.
    const auto box = bounds().size;
    // Calls render and not draw, so a redraw for size leaves the drawn_ count alone. A view that
    // has no picture yet does not get one here.
    if (animation_ && image_ && box.width >= 1 && box.height >= 1 && box != drawnFor_) render();
}

void LottieAnimationView::appendDumpDetails(std::string& out) const {
    View::appendDumpDetails(out);
    if (animation_) out += " animation=\"" + name_ + "\"";
    else if (!name_.empty()) out += " animation=none";
}

// An empty result means there is nothing to report: either no animation was asked for, or a
// visible frame is present.
std::string LottieAnimationView::missingPicture() const {
    if (!animation_) return name_.empty() ? std::string() : "no animation \"" + name_ + "\" (missing or does not parse)";
    if (!image_) return "the animation \"" + name_ + "\" has no frame drawn";
    if (blank_) return "frame " + std::to_string(frame_) + " of \"" + name_ + "\" draws nothing";
    return {};
}

void LottieAnimationView::showFrame(std::optional<platform::ui::Image> frame) {
    image_ = std::move(frame);
    blank_ = false;
    if (image_ && image_->bitmap()) {
        const auto& rgba = image_->bitmap()->rgba;
        blank_ = true;
        // Alpha is the fourth byte of each pixel, hence the start at 3 and the step of 4. One byte
        // above zero is enough to count the frame as visible; an image without a bitmap is not
        // judged.
        for (std::size_t i = 3; i < rgba.size(); i += 4) {
            if (rgba[i] != 0) {
                blank_ = false;
                break;
            }
        }
    }
    // The layer shows the frame, as the platform's animation layers do, so
    // that a picture of the screen has it.
    layer().contents = image_;
    setNeedsDisplay();
}

void LottieAnimationView::draw() {
    render();
    ++drawn_;
}

// Needs a loaded animation, which its callers make sure of. The size is the view's when both sides
// are at least 1, and the animation's own otherwise.
void LottieAnimationView::render() {
    std::size_t width = 0, height = 0;
    animation_->library->get_size(animation_->lottie, &width, &height);
    const auto box = bounds().size;
    // The view's size is recorded before capping, because layoutSubviews compares it with the
    // bounds.
    drawnFor_ = box;
    if (box.width >= 1 && box.height >= 1) {
        width = static_cast<std::size_t>(box.width);
        height = static_cast<std::size_t>(box.height);
    }
    // A 512 by 300 view gives a scale of 0.5 and a 256 by 150 frame; smaller views are not
    // enlarged. The 1 in the list prevents a division by zero.
    const double scale = std::min(1.0, static_cast<double>(kMaxSide) / std::max<std::size_t>({width, height, 1}));
    // A very thin view could round to nothing: 1000 by 1 scales the short side to 0.256, which is
    // raised back to 1.
    width = std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(width * scale)));
    height = std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(height * scale)));
    std::vector<std::uint32_t> pixels(width * height, 0);
    // The last argument is the row length in bytes, four for each pixel.
    animation_->library->render(animation_->lottie, frame_, pixels.data(), width, height, width * 4);
    // rlottie draws premultiplied ARGB words; the image takes RGBA bytes.
    platform::ui::Bitmap bitmap;
    bitmap.width = static_cast<int>(width);
    bitmap.height = static_cast<int>(height);
    bitmap.rgba.reserve(pixels.size() * 4);
    for (const auto argb : pixels) {
        // The shifts pick the bytes in RGBA order: the word 0x80402010 is stored as 40, 20, 10, 80
        // in hexadecimal.
        bitmap.rgba.push_back(static_cast<std::uint8_t>(argb >> 16));
        bitmap.rgba.push_back(static_cast<std::uint8_t>(argb >> 8));
        bitmap.rgba.push_back(static_cast<std::uint8_t>(argb));
        bitmap.rgba.push_back(static_cast<std::uint8_t>(argb >> 24));
    }
    showFrame(platform::ui::Image::fromBitmap(std::move(bitmap)));
}

}  // namespace quorvo::ui
