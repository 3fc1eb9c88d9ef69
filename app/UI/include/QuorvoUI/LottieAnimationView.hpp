#pragma once
// A vector-animation view (Lottie files, drawn with rlottie): loads an
// animation by name from a bundle ("NAME.json"), plays it frame by frame on
// the platform clock at the file's frame rate, once or in a loop, and keeps
// the last drawn frame as its image, which its layer shows. A file that is missing or does not
// parse leaves the view without an animation: it plays nothing and says so
// on the console. Main thread only.
//
//   auto view = std::make_shared<LottieAnimationView>();
//   view->loopMode = LottieAnimationView::LoopMode::loop;
//   view->load("recording", *platform::Bundle::main());
//   view->play();
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/uikit/Image.hpp"
#include "platform/uikit/View.hpp"

namespace platform {
class Bundle;
class Timer;
}  // namespace platform

namespace quorvo::ui {

class LottieAnimationView : public platform::ui::View {
public:
    enum class LoopMode { playOnce, loop };

    LottieAnimationView();
    ~LottieAnimationView() override;

    LoopMode loopMode = LoopMode::playOnce;
    /// Draws the idle frame once and keeps it (the platform's rasterising
    /// while idle); recorded for the screens that ask for it.
    bool shouldRasterizeWhenIdle = false;

    /// Loads "NAME.json" of the bundle; false (and no animation) when it is
    /// missing or does not parse. Stops what was playing.
    bool load(std::string_view name, const platform::Bundle& bundle);
    /// Loads an animation from its JSON text (`key` names it in messages).
    bool loadFromData(const std::string& json, std::string_view key);
    bool hasAnimation() const;
    const std::string& animationName() const { return name_; }

    /// Starts from the current frame; nothing without an animation.
    void play();
    /// Stops and goes back to the first frame.
    void stop();
    bool isAnimationPlaying() const;

    /// The file's facts (0 without an animation).
    std::size_t totalFrames() const;
    double frameRate() const;
    double duration() const;
    /// The frame shown now, and how many frames were drawn since loading.
    std::size_t currentFrame() const { return frame_; }
    std::size_t framesDrawn() const { return drawn_; }
    /// The last drawn frame (nothing before the first).
    const std::optional<platform::ui::Image>& currentImage() const { return image_; }

    std::string dumpClassName() const override { return "LottieAnimationView"; }
    /// The animation's name, or that it has none, for the screen's dump.
    void appendDumpDetails(std::string& out) const override;
    /// Nothing drawn: an animation asked for that did not load, one loaded
    /// but not drawn yet, or a frame without a visible pixel. A view not
    /// yet given an animation (a page that loads its own a moment later)
    /// is waiting, not wrong.
    std::string missingPicture() const override;
    void layoutSubviews() override;

private:
    struct Animation;
    void draw();
    void render();
    void showFrame(std::optional<platform::ui::Image> frame);
    void tick();

    std::unique_ptr<Animation> animation_;
    std::string name_;
    std::shared_ptr<platform::Timer> timer_;
    std::size_t frame_ = 0;
    std::size_t drawn_ = 0;
    std::optional<platform::ui::Image> image_;
    bool blank_ = false;
    platform::ui::Size drawnFor_;
};

}  // namespace quorvo::ui
