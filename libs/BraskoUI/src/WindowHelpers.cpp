/*
 * Finds the controller at the front of a window by walking down from its root. A presented
 * controller is followed before a navigation stack's last entry, and an empty stack is itself the
 * answer; no root gives null.
 */
#include "Brasko/WindowHelpers.hpp"

#include "platform/uikit/NavigationController.hpp"

namespace brasko {

platform::ui::ViewController* topViewController(const platform::ui::Window& window) {
    platform::ui::ViewController* controller = window.rootViewController().get();
    while (controller != nullptr) {
        if (auto presented = controller->presentedViewController()) {
            controller = presented.get();
            continue;
        }
        auto* navigation = dynamic_cast<platform::ui::NavigationController*>(controller);
        if (navigation == nullptr || navigation->viewControllers().empty()) return controller;
        controller = navigation->viewControllers().back().get();
    }
    return nullptr;
}

}  // namespace brasko
