#pragma once
// A finger on the screen, as the touch injector delivers it.
#include <memory>
#include <vector>

#include "platform/uikit/Point.hpp"

namespace platform::ui {

class View;
class Window;

enum class TouchPhase { began, moved, stationary, ended, cancelled };

class Touch {
public:
    TouchPhase phase = TouchPhase::began;
    int tapCount = 1;
    double timestamp = 0;

    /// Location in the window.
    Point windowLocation;
    Point previousWindowLocation;
    /// The view the touch began in (hit-tested), and its window.
    View* view() const { return view_.get(); }
    Window* window() const { return window_; }

    /// The location in `view`'s coordinates (window coordinates for null).
    Point location(const View* view) const;
    Point previousLocation(const View* view) const;

private:
    friend class Window;
    friend class TouchInjection;
    std::shared_ptr<View> view_;
    Window* window_ = nullptr;
};

using Touches = std::vector<std::shared_ptr<Touch>>;

/// `UIEvent.EventSubtype`: what a remote-control event asks (the lock
/// screen, headset or control centre).
enum class EventSubtype {
    none = 0,
    remoteControlPlay = 100,
    remoteControlPause = 101,
    remoteControlStop = 102,
    remoteControlTogglePlayPause = 103,
    remoteControlNextTrack = 104,
    remoteControlPreviousTrack = 105,
    remoteControlBeginSeekingBackward = 106,
    remoteControlEndSeekingBackward = 107,
    remoteControlBeginSeekingForward = 108,
    remoteControlEndSeekingForward = 109,
};

struct Event {
    double timestamp = 0;
    EventSubtype subtype = EventSubtype::none;
};

}  // namespace platform::ui
