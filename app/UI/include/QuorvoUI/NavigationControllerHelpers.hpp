#pragma once
// Searching a navigation stack.
#include <memory>

#include "platform/uikit/NavigationController.hpp"

namespace quorvo::ui {

/// The controller nearest the top of the stack that is a T; nothing when
/// none is (or the stack is empty).
template <class T>
std::shared_ptr<T> lastViewController(const platform::ui::NavigationController& navigation) {
    const auto& stack = navigation.viewControllers();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (auto match = std::dynamic_pointer_cast<T>(*it)) return match;
    }
    return nullptr;
}

}  // namespace quorvo::ui
