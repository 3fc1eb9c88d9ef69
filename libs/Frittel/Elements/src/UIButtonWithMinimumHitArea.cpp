#include "FrittelElements/UIButtonWithMinimumHitArea.hpp"

#include <algorithm>

namespace frittel {

platform::ui::Rect UIButtonWithMinimumHitArea::hitArea() const {
    const platform::ui::Rect b = bounds();
    const double dx = -0.5 * std::max(minimumHitAreaSize.width - b.size.width, 0.0);
    const double dy = -0.5 * std::max(minimumHitAreaSize.height - b.size.height, 0.0);
    return {b.origin.x + dx, b.origin.y + dy, b.size.width - 2 * dx, b.size.height - 2 * dy};
}

bool UIButtonWithMinimumHitArea::pointInside(platform::ui::Point point, const platform::ui::Event*) const {
    return hitArea().contains(point);
}

}  // namespace frittel
