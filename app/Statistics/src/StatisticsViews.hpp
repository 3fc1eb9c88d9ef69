#pragma once
// What the statistics screens share when they build their views in code.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/Button.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::statistics {

/// A new view placed by constraints, with its accessibility identifier.
template <class V>
std::shared_ptr<V> makeConstrained(std::string_view identifier) {
    auto view = std::make_shared<V>();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->setAccessibilityIdentifier(std::string(identifier));
    return view;
}

/// Pads a button's content so that its natural size is at least a touch
/// target (44 x 44) with its title and image where they were: evenly on
/// opposite sides, but at most `roomAbove` above (the rest goes below).
/// Returns the padding (the button's edges move out by it).
inline platform::ui::EdgeInsets padToTouchTarget(platform::ui::Button& button,
                                                 double roomAbove = std::numeric_limits<double>::infinity()) {
    constexpr double target = 44;
    const auto natural = button.intrinsicContentSize();
    const double vertical = std::max(0.0, target - natural.height);
    const double horizontal = std::max(0.0, (target - natural.width) / 2);
    const double above = std::min(vertical / 2, std::max(0.0, roomAbove));
    const platform::ui::EdgeInsets padding{above, horizontal, vertical - above, horizontal};
    button.setContentEdgeInsets(padding);
    return padding;
}

/// Marks a period that cannot be chosen as not enabled, as the system reads
/// it out (dimmed) and leaves its grey text out of the contrast rule; a
/// period that can be chosen loses the mark.
inline void markInactive(platform::ui::View& view, bool inactive) {
    using platform::ui::AccessibilityTrait::notEnabled;
    const auto others = view.accessibilityTraits() & ~notEnabled;
    view.setAccessibilityTraits(inactive ? (others | notEnabled) : others);
}

/// Makes `action` the one tap action that this owner installs on a reused
/// view's button: the actions installed before (their tokens in `tokens`)
/// are removed first.
inline void replaceTapAction(const std::weak_ptr<platform::ui::Button>& button, std::vector<std::size_t>& tokens,
                             std::function<void()> action) {
    auto target = button.lock();
    if (!target) return;
    for (auto token : tokens) target->removeTarget(token);
    tokens = {target->addTarget([action = std::move(action)](platform::ui::Control&) { action(); },
                                platform::ui::ControlEvent::touchUpInside)};
}

}  // namespace quorvo::statistics
