#pragma once
// What the statistics screens share when they build their views in code.
#include <cstddef>
#include <functional>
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
