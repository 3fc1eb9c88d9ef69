#pragma once
// Delivers synthetic touches the way the screen would: one finger, in
// screen coordinates. A touch goes to the topmost visible window whose hit
// test finds a view (hidden views, views with alpha below 0.01 and views
// without user interaction are skipped), then to the gesture recognisers of
// that view and its ancestors and to the view itself (see GestureRecognizer.hpp).
// Controls track touches and send their events (touch up inside and so on).
#include <memory>

#include "platform/uikit/Point.hpp"

namespace platform::ui {

class View;

class TouchInjector {
public:
    /// Starts a touch; returns the view that was hit (null: nothing there,
    /// and the rest of the sequence is ignored).
    static View* begin(Point screenPoint, int tapCount = 1);
    static void move(Point screenPoint);
    static void end(Point screenPoint);
    static void cancel();
    /// True between begin and end.
    static bool isTouching();
    /// The view a touch at this point would hit, without touching.
    static View* hitTest(Point screenPoint);
};

}  // namespace platform::ui
