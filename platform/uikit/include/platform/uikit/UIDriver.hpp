#pragma once
// The UI test driver: what a UI test (and the host console) does to the
// headless screen. Views are found by accessibility identifier first, then
// by their text (label text, button title, field text, accessibility
// label), among the visible views: hidden subtrees and views with alpha
// below 0.01 are skipped, front windows and later presentations come first.
// Taps, long presses, pans and swipes are real touches through
// TouchInjector (so hit-testing, recognisers and controls behave as on
// screen; a covered view cannot be tapped). Actions run what they start on
// the main executor but do not move the clock: `advance` does, and `settle`
// runs until no work is ready and no animation or transition is running
// (advancing the clock to their ends).
//
//   platform::test::World world;
//   platform::ui::test::Driver ui;
//   window->makeKeyAndVisible();
//   ui.tap("loginButton"); ui.settle();
//   EXPECT_EQ(ui.text("greeting"), "Hello");
//   std::cout << ui.screen();
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/IndexPath.hpp"
#include "platform/uikit/Point.hpp"

namespace platform::ui {
class AlertController;
class ScrollView;
class TableView;
class View;
class ViewController;
}  // namespace platform::ui

namespace platform::ui::test {

/// A driver step that cannot be done (no such view, view covered, no alert);
/// the message includes what is on screen.
class DriverError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// How the driver runs work and moves time.
class DriverClock {
public:
    virtual ~DriverClock() = default;
    /// Runs what is ready on the executors (no time passes).
    virtual void runUntilIdle() = 0;
    /// Moves the platform clock forward, running what falls due.
    virtual void advance(double seconds) = 0;
};

/// The runtime's own controls (its test modes, or a host on a manual clock).
class RuntimeDriverClock : public DriverClock {
public:
    void runUntilIdle() override;
    void advance(double seconds) override;
};

class Driver {
public:
    explicit Driver(std::shared_ptr<DriverClock> clock = std::make_shared<RuntimeDriverClock>());

    // --- Reading --------------------------------------------------------------
    /// The visible windows as indented text trees, back to front.
    std::string screen() const;
    /// The first visible view with this identifier or text, or null.
    View* find(std::string_view query) const;
    /// Every visible view with this identifier (or, when none has it, this text).
    std::vector<View*> findAll(std::string_view query) const;
    /// Like find, but throws DriverError with the screen when there is none.
    View& element(std::string_view query) const;
    bool exists(std::string_view query) const { return find(query) != nullptr; }
    /// The element's text (label text, button title, field text).
    std::string text(std::string_view query) const;
    /// The controller on top of the key window (its topmost presentation).
    ViewController* topViewController() const;
    /// The alert shown in front, if any.
    AlertController* visibleAlert() const;
    /// What VoiceOver would visit, in order (the modal view's subtree when
    /// one is marked modal).
    std::vector<View*> accessibilityElements() const;

    // --- Acting -----------------------------------------------------------------
    void tap(std::string_view query);
    void tapAt(Point screenPoint);
    void doubleTap(std::string_view query);
    void longPress(std::string_view query, double seconds = 1.0);
    /// Drags from the element's centre by (dx, dy) in `steps` moves, 16 ms apart.
    void pan(std::string_view query, double dx, double dy, int steps = 10);
    /// A quick 120-point drag in a direction (SwipeDirection bits).
    void swipe(std::string_view query, unsigned direction);
    /// Focuses the field (a tap) and types the text one character at a time.
    void type(std::string_view query, std::string_view text);
    /// Deletes `count` characters before the cursor of the focused field.
    void deleteBackward(std::string_view query, int count = 1);
    /// The return key of the field.
    void pressReturn(std::string_view query);
    /// Taps the button of the front alert's action with this title.
    void alertAction(std::string_view title);
    /// Types into the front alert's text field number `index`.
    void alertType(std::size_t index, std::string_view text);
    /// Shows a row's swipe actions and taps the one with this title; the
    /// table is the first visible one unless named.
    void swipeAction(IndexPath row, std::string_view title, std::string_view table = {});
    /// The titles of a row's swipe actions (shows them).
    std::vector<std::string> swipeActions(IndexPath row, std::string_view table = {});
    /// Taps a row (scrolling it into view first).
    void tapRow(IndexPath row, std::string_view table = {});
    /// Drags the scroll view (the element or the scroll view around it) to
    /// the content offset, as a finger would (pull past the top to bounce).
    void scroll(std::string_view query, Point offset);
    /// Shows or hides the keyboard (height: the default when not given).
    void keyboard(bool show, std::optional<double> height = std::nullopt);

    // --- Time ---------------------------------------------------------------------
    void runUntilIdle();
    void advance(double seconds);
    /// Runs until nothing is ready and no UI animation or transition is
    /// pending, moving the clock to each one's end; throws DriverError when
    /// one is still running after `limitSeconds` of platform time.
    void settle(double limitSeconds = 60);

private:
    void layoutAll() const;
    Point screenCenter(View& view) const;
    void checkHittable(View& view, Point point) const;
    TableView& tableNamed(std::string_view query) const;
    ScrollView& scrollViewFor(View& view) const;
    std::shared_ptr<DriverClock> clock_;
};

}  // namespace platform::ui::test
