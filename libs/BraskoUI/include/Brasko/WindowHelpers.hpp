#pragma once
// The top-most view controller of a window.
#include "platform/uikit/Window.hpp"

namespace brasko {

/// From the window's root: follow presented controllers; descend into a
/// navigation controller's last child (the navigation controller itself when
/// it has none); stop at any other controller (tab bars and other containers
/// are not descended into). Null when the window has no root.
platform::ui::ViewController* topViewController(const platform::ui::Window& window);

}  // namespace brasko
