#pragma once
// Where the developer menu shows itself: the key window of the
// application's first window scene (other window scenes are not searched),
// and the controller it presents from.
namespace platform::app {
class Application;
}  // namespace platform::app
namespace platform::ui {
class ViewController;
class Window;
}  // namespace platform::ui

namespace secretmenu {

/// Among the connected scenes, the first window scene's first key window;
/// null when that scene has none or no window scene is connected.
platform::ui::Window* keyWindow(const platform::app::Application& application);

/// The top-most controller of the key window, or null.
platform::ui::ViewController* topViewController(const platform::app::Application& application);

}  // namespace secretmenu
