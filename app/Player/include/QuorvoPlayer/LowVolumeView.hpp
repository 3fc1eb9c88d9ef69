#pragma once
// A thin strip telling the user that playback is inaudible because the
// media volume is low (interface file "LowVolumeView": outlets `label1`,
// `label2`). While `isAnimating` it alternates "text.no_sound" (1.5 s) and
// "text.volume_turned_up" (3 s), fading each in and out over 0.3 s: one
// cycle lasts 5.7 s. The owner starts it with startAnimating() (a second
// call while it runs does nothing) and stops it by clearing `isAnimating`,
// which ends the cycle at its next step; the labels keep their alpha. The
// strip's size and visibility are the owner's. Every touch calls `onTouch`.
// Main thread only.
#include <functional>
#include <memory>

#include "platform/uikit/Label.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::player {

class LowVolumeView : public platform::ui::View {
public:
    LowVolumeView();
    explicit LowVolumeView(platform::ui::Rect frame);

    std::shared_ptr<platform::ui::Label> label2;
    std::shared_ptr<platform::ui::Label> label1;
    std::shared_ptr<platform::ui::View> view;
    std::function<void()> onTouch;
    bool isAnimating = false;

    void startAnimating();
    void touchesBegan(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    void prepareForInterfaceBuilder() override { setup(); }

private:
    void setup();
    enum class Step { a, b, c, d, e };
    void run(Step step);
};

}  // namespace quorvo::player
