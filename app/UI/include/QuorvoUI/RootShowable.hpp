#pragma once
// Putting a controller at the root of the current window, with a cross-fade
// from a snapshot of what was shown before.
#include <functional>
#include <memory>

#include "platform/uikit/Image.hpp"
#include "platform/uikit/View.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"

namespace quorvo::ui {

/// The cross-fade of a root switch.
inline constexpr double rootSwitchFadeDuration = 0.4;

/// The window of the controller's view (loading it), else the application's
/// first window; null when there is none.
platform::ui::Window* currentWindow(platform::ui::ViewController& controller);

/// Makes the controller the root of its current window: through
/// `switchRootViewController` (animated) when the window has a root, else
/// directly; then makes the window key and visible. Without a window it
/// prints "WARNING: no window!" and does nothing else.
void showAsRoot(const std::shared_ptr<platform::ui::ViewController>& controller);

/// Replaces the window's root behind a snapshot of its content: the snapshot
/// goes on top; a controller the old root presents is dismissed without
/// animation first (`dismissPresentedThen`); then the new root is set and the snapshot brought to the
/// front; it is removed at once (not animated) or after fading to alpha 0
/// over 0.4 s, and then `completion` runs.
void switchRootViewController(platform::ui::Window& window, std::shared_ptr<platform::ui::ViewController> controller,
                              bool animated, std::function<void()> completion = {});

/// How long a root switch waits before it looks again at a presentation or
/// dismissal that was moving, seconds.
inline constexpr double presentationRetryDelay = 0.1;

/// Runs `then` once the window's root presents nothing: at once when it
/// presents nothing, else after dismissing what it presents without
/// animation; while a presentation or dismissal of that chain is still
/// moving (which refuses another dismissal) it waits for it to end first.
/// Nothing runs when the window has gone meanwhile.
void dismissPresentedThen(const std::weak_ptr<platform::ui::Window>& window, std::function<void()> then);

/// An image of the view's bounds at the main screen's scale (a handle of
/// that size: nothing is drawn in this view layer); the empty image for an
/// empty view.
platform::ui::Image snapshotImage(const platform::ui::View& view);

}  // namespace quorvo::ui
