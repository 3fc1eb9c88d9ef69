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

class HomeScreenIcon : public PressableView {
public:
    HomeScreenIcon();
    explicit HomeScreenIcon(platform::ui::Rect frame);

    std::shared_ptr<platform::ui::ImageView> icon;
    std::shared_ptr<platform::ui::Label> label;
    std::shared_ptr<platform::ui::View> view;


    void prepareForInterfaceBuilder() override { setup(); }

private:
    void setup();
};

}  // namespace quorvo::ui
