#pragma once
// Decorative views that draw the eye.
//
// AnimatedLogo: the logo beats like a heart while a blurred ring bursts out
// of it, endlessly, one cycle every 1.8 s (0.5 s swell to 1.2, then the logo
// shrinks back in 0.5 s while the ring grows from 1.2 to 2.5 and fades in
// 0.7 s, then a 0.6 s pause on the main queue). Content from the interface
// file "AnimatedLogo" (outlets `blur`, `logo`). Starting twice starts one
// cycle; nothing stops it. Main thread only.
#include <memory>

#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::ui {

class AnimatedLogo : public platform::ui::View {
public:
    AnimatedLogo();
    explicit AnimatedLogo(platform::ui::Rect frame);

    std::shared_ptr<platform::ui::ImageView> blur;
    std::shared_ptr<platform::ui::ImageView> logo;
    std::shared_ptr<platform::ui::View> view;
    bool isAnimating = false;

    void startAnimating();
    void prepareForInterfaceBuilder() override { loadViewFromNib(); }

private:
    void loadViewFromNib();
    void pulseBlur();
    void restartCycle();
};

}  // namespace quorvo::ui
