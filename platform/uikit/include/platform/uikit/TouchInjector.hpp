#pragma once
// Delivers synthetic touches the way the screen would, in screen
// coordinates: one finger (begin, move, end) or several held together
// (addTouch, moveTouch, endTouch; fingers are numbered from 0 in the order
// they went down, `begin` being finger 0, and the sequence lasts until the
// last one is up). A touch goes to the topmost visible window whose hit
// test finds a view (hidden views, views with alpha below 0.01 and views
// without user interaction are skipped), then to the gesture recognisers of
// that view and its ancestors and to the view itself (see GestureRecognizer.hpp).
// Controls track touches and send their events (touch up inside and so on).
#include <cstddef>
#include <memory>
#include <optional>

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
    /// Cancels every finger of the sequence.
    static void cancel();
    /// Puts one more finger down while others are held (the first one when
    /// none is); its number, or none when nothing is there.
    static std::optional<std::size_t> addTouch(Point screenPoint);
    static void moveTouch(std::size_t finger, Point screenPoint);
    static void endTouch(std::size_t finger, Point screenPoint);
    /// True while any finger is down.
    static bool isTouching();
    /// The view a touch at this point would hit, without touching.
    static View* hitTest(Point screenPoint);
};

}  // namespace platform::ui
