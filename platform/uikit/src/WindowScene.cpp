/*
 * Answers from the registry that all windows share, so every scene reports the same windows and
 * key window.
 */
#include "platform/uikit/WindowScene.hpp"

#include "platform/uikit/Window.hpp"

namespace platform::ui {

std::vector<Window*> WindowScene::windows() const { return Window::allWindows(); }

Window* WindowScene::keyWindow() const {
    for (Window* window : windows())
        if (window->isKeyWindow()) return window;
    return nullptr;
}

}  // namespace platform::ui
