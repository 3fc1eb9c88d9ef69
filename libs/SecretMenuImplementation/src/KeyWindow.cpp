/*
 * Finds the app's key window and the view controller on top of it, giving null when there is no
 * window to look in.
 */
#include "SecretMenuImplementation/KeyWindow.hpp"

#include "Brasko/WindowHelpers.hpp"
#include "platform/app/Application.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/WindowScene.hpp"

namespace secretmenu {

platform::ui::Window* keyWindow(const platform::app::Application& application) {
    for (const auto& scene : application.connectedScenes()) {
        // The first window scene decides: its key window is returned even when null, without
        // trying later scenes.
        if (auto* windowScene = scene ? scene->asWindowScene() : nullptr) return windowScene->keyWindow();
    }
    return nullptr;
}

platform::ui::ViewController* topViewController(const platform::app::Application& application) {
    platform::ui::Window* window = keyWindow(application);
    return window ? brasko::topViewController(*window) : nullptr;
}

}  // namespace secretmenu
