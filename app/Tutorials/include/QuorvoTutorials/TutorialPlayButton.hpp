#pragma once
// The big pulsing play button of the intro scene, from the interface file
// "TutorialPlayButton": a white template play icon over a pulsing disc and a
// caption. It tracks touches itself: the pressed look (scale 0.97) while the
// finger is on it, with a hit area 10 points larger on every side (30 while
// pressed), and `onPressed` when the finger lifts within it. A tap on the
// disc presses it too. The disc starts pulsing 0.1 s after set-up. Main
// thread only.
#include <functional>
#include <memory>

#include "QuorvoUI/PulsingView.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::tutorials {

class TutorialPlayButton : public platform::ui::View {
public:
    static constexpr double slop = 10;
    static constexpr double pressedSlop = 30;

    explicit TutorialPlayButton(platform::ui::Rect frame = {0, 0, 120, 150});
    /// Finishes set-up once the button is owned (the delayed pulse holds it weakly).
    static std::shared_ptr<TutorialPlayButton> make(platform::ui::Rect frame);

    std::shared_ptr<platform::ui::ImageView> iconPlay;
    std::shared_ptr<platform::ui::Label> label;
    std::shared_ptr<ui::PulsingView> pulsingView;
    std::shared_ptr<platform::ui::View> view;

    std::function<void()> onPressed;
    bool isPressed = false;

    void setPressed(bool pressed);

    void touchesBegan(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    void touchesMoved(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    void touchesEnded(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    void touchesCancelled(const platform::ui::Touches& touches, const platform::ui::Event& event) override;

private:
    void setup();
    bool withinSlop(const platform::ui::Touches& touches, bool pressed) const;
    void animatePressed(bool pressed);
};

}  // namespace quorvo::tutorials
