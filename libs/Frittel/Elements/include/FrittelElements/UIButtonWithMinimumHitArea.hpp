#pragma once
// A button whose touch area is never smaller than `minimumHitAreaSize`
// (44 x 44 by default), however small it is drawn: a side shorter than the
// minimum grows equally on both ends, a side at least as long stays. A
// 20 x 20 button accepts (-12, -12, 44, 44); a 60 x 30 one (0, -7, 60, 44).
// Main thread only.
#include "platform/uikit/Button.hpp"

namespace frittel {

class UIButtonWithMinimumHitArea : public platform::ui::Button {
public:
    UIButtonWithMinimumHitArea() : platform::ui::Button(platform::ui::ButtonType::custom) {}
    explicit UIButtonWithMinimumHitArea(platform::ui::Rect frame) : platform::ui::Button(frame) {}

    platform::ui::Size minimumHitAreaSize{44, 44};

    /// The rectangle that accepts touches, in the button's coordinates.
    platform::ui::Rect hitArea() const;
    /// Whether the enlarged area contains the point (the event is not read).
    bool pointInside(platform::ui::Point point, const platform::ui::Event* event = nullptr) const override;
};

}  // namespace frittel
