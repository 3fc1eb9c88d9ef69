/*
 * Touches count anywhere in the bounds grown to a minimum size, so small buttons stay easy to hit.
 */
#include "FrittelElements/UIButtonWithMinimumHitArea.hpp"

namespace frittel {

platform::ui::Rect UIButtonWithMinimumHitArea::hitArea() const { return bounds().grownTo(minimumHitAreaSize); }

bool UIButtonWithMinimumHitArea::pointInside(platform::ui::Point point, const platform::ui::Event*) const {
    return hitArea().contains(point);
}

}  // namespace frittel
