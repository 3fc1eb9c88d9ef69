#pragma once
// Scenes (UIScene, UIWindowScene): what the application's connected scenes
// are made of. The device shows one window scene, and every window of the
// process belongs to it; tests connect other scenes, or none, through
// `Application::setConnectedScenes` (platform/app).
#include <vector>

namespace platform::ui {

class Window;
class WindowScene;

class Scene {
public:
    virtual ~Scene() = default;
    /// This scene as a window scene, or null for another kind of scene.
    virtual WindowScene* asWindowScene() { return nullptr; }
};

class WindowScene final : public Scene {
public:
    WindowScene* asWindowScene() override { return this; }
    /// The scene's windows, in the order they were made.
    std::vector<Window*> windows() const;
    /// The first of the scene's windows that is key, or null.
    Window* keyWindow() const;
};

}  // namespace platform::ui
