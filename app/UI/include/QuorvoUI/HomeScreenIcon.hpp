#pragma once
// A tappable picture with a caption (interface file "HomeScreenIcon",
// outlets `icon`, `label`). It presses like ActionButton: a 0.97 shrink over
// 0.1 s, a light haptic, the 30/10-point hit-area hysteresis, and one
// `onPressed` per completed tap. Disabled: no shrink, haptic or callback,
// and no change of look. Main thread only.
#include <functional>
#include <memory>

#include "QuorvoUI/PressFeedback.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::ui {

class HomeScreenIcon : public platform::ui::View {
public:
    HomeScreenIcon();
    explicit HomeScreenIcon(platform::ui::Rect frame);

    std::shared_ptr<platform::ui::ImageView> icon;
    std::shared_ptr<platform::ui::Label> label;
    std::shared_ptr<platform::ui::View> view;
    bool isEnabled = true;
    std::function<void()> onPressed;

    bool isPressed() const { return press_.isPressed(); }

    void prepareForInterfaceBuilder() override { setup(); }
    void touchesBegan(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    void touchesMoved(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    void touchesEnded(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    void touchesCancelled(const platform::ui::Touches& touches, const platform::ui::Event& event) override;

private:
    void setup();
    PressFeedback press_{*this, 0.97};
};

}  // namespace quorvo::ui
