#pragma once
// The application delegate's window as the managers below the application
// shell see it, and presenting a full-screen flow over it the way the
// managers do: over full screen, covering vertically, from the window
// root's presented controller when it has one, else from the root (only
// that one level is looked at).
//
// The application delegate installs the window at launch; until then (and
// after a reset of the world) there is none, and presenting reports that
// the application delegate is missing.
//
//   setAppDelegateWindow([] { return delegate->window; });
//   if (presentOverAppDelegateWindow(flow, true) == Presentation::noAppDelegate) print(line);
//
// Main thread only.
#include <functional>
#include <memory>

namespace platform::ui {
class ViewController;
class Window;
}  // namespace platform::ui

namespace quorvo::ui {

using AppDelegateWindow = std::function<std::shared_ptr<platform::ui::Window>()>;

/// Installs (or, with an empty function, removes) the delegate's window.
void setAppDelegateWindow(AppDelegateWindow window);
/// The installed function; empty when no application delegate is known.
AppDelegateWindow appDelegateWindow();

enum class Presentation { presented, noAppDelegate, noWindow };

/// Sets the controller's styles and presents it as described above.
Presentation presentOverAppDelegateWindow(const std::shared_ptr<platform::ui::ViewController>& controller,
                                          bool animated, std::function<void()> completion = {});

}  // namespace quorvo::ui
