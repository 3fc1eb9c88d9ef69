#pragma once
// The UI test driver: what a UI test (and the host console) does to the
// headless screen. Views are found by a typed Finder: `byId` (accessibility
// identifier) or `byText` (label text, button title, field text,
// accessibility label), among the visible views: hidden subtrees and views
// with alpha below 0.01 are skipped, front windows and later presentations
// come first. A step fails with DriverError unless exactly one view matches;
// `byText("OK").first()` takes the front-most of several on purpose.
// Taps, long presses, pans and swipes are real touches through
// TouchInjector (so hit-testing, recognisers and controls behave as on
// screen; a covered view cannot be tapped). As the system's UI testing
// waits for the app to go idle, a tap, double tap or long press first lets a
// running modal presentation or dismissal end (moving the clock to it); the
// transition the tap itself starts is left running.
//
// Time has three verbs; the first two are platform::test::World's too:
//  - `runUntilIdle()` runs ready work and never moves the clock (every action
//    ends with it; only a modal transition running before a tap moves it);
//  - `advance(d)` moves the clock by `d` (a Clock::duration), running what
//    falls due;
//  - `settle()` runs until no work is ready and no animation or transition is
//    running, moving the clock to their ends.
//
//   platform::test::World world;
//   platform::ui::test::Driver ui;
//   window->makeKeyAndVisible();
//   ui.tap(byId("loginButton")); ui.settle();
//   EXPECT_EQ(ui.text(byId("greeting")), "Hello");
//   std::cout << ui.screen();
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/concurrency/Clock.hpp"
#include "platform/uikit/IndexPath.hpp"
#include "platform/uikit/Point.hpp"
#include "platform/uikit/ScreenAudit.hpp"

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

/// Which visible views a driver step acts on. Make one with byId or byText.
class Finder {
public:
    enum class Kind { identifier, text };

    Finder(Kind kind, std::string value) : kind_(kind), value_(std::move(value)) {}

    /// The same finder, taking the front-most view when several match (a step
    /// otherwise fails on several).
    Finder first() const {
        Finder f = *this;
        f.first_ = true;
        return f;
    }

    /// The same finder, taking the n-th (from 1, front to back) of the
    /// views that match; none matches when fewer do.
    Finder nth(std::size_t n) const {
        Finder f = *this;
        f.nth_ = n;
        return f;
    }

    Kind kind() const noexcept { return kind_; }
    const std::string& value() const noexcept { return value_; }
    bool takesFirst() const noexcept { return first_; }
    /// The position nth() asked for; 0 when none was.
    std::size_t position() const noexcept { return nth_; }
    bool matches(const View& view) const;
    /// `identifier "x"` or `text "x"`, for messages.
    std::string description() const;

private:
    Kind kind_;
    std::string value_;
    bool first_ = false;
    std::size_t nth_ = 0;
};

/// The view whose accessibility identifier is `identifier`.
inline Finder byId(std::string_view identifier) { return Finder(Finder::Kind::identifier, std::string(identifier)); }
/// The view showing `text` (label text, button title, field text) or whose
/// accessibility label is `text`, either compared without the spaces around
/// it and without a leading emoji and the spaces after it.
inline Finder byText(std::string_view text) { return Finder(Finder::Kind::text, std::string(text)); }

/// How the driver runs work and moves time.
class DriverClock {
public:
    virtual ~DriverClock() = default;
    /// Runs what is ready on the executors (no time passes).
    virtual void runUntilIdle() = 0;
    /// Moves the platform clock forward, running what falls due.
    virtual void advance(Clock::duration by) = 0;
};

/// The runtime's own controls (its test modes, or a host on a manual clock).
class RuntimeDriverClock : public DriverClock {
public:
    void runUntilIdle() override;
    void advance(Clock::duration by) override;
};

class Driver {
public:
    explicit Driver(std::shared_ptr<DriverClock> clock = std::make_shared<RuntimeDriverClock>());

    // --- Reading --------------------------------------------------------------
    /// The visible windows as indented text trees, back to front.
    std::string screen() const;
    /// The one visible view the finder matches, or null when none does;
    /// throws DriverError when several do (unless the finder takes the first).
    View* find(const Finder& finder) const;
    /// Every visible view the finder matches, front to back.
    std::vector<View*> findAll(const Finder& finder) const;
    /// Like find, but throws DriverError with the screen when there is none.
    View& element(const Finder& finder) const;
    bool exists(const Finder& finder) const { return find(finder) != nullptr; }
    /// The element's text (label text, button title, field text).
    std::string text(const Finder& finder) const;
    /// The controller on top of the key window (its topmost presentation).
    ViewController* topViewController() const;
    /// The alert shown in front, if any.
    AlertController* visibleAlert() const;
    /// What VoiceOver would visit, in order (the modal view's subtree when
    /// one is marked modal).
    std::vector<View*> accessibilityElements() const;
    /// The audit of the visible screen (ScreenAudit.hpp): empty when a
    /// person would find nothing wrong with it.
    std::vector<AuditFinding> audit() const;
    /// Whether the screen is at rest: no modal presentation or dismissal,
    /// animation or transition runs (what `settle` waits for).
    bool atRest() const;

    // --- Acting -----------------------------------------------------------------
    /// A touch at the element's centre. When the driver can tell that the
    /// tap did nothing (the control there is disabled, or a control's touch
    /// went to a view around it that answers no tap), lastTapIgnored() says
    /// why until the next tap.
    void tap(const Finder& finder);
    const std::optional<std::string>& lastTapIgnored() const { return lastTapIgnored_; }
    void tapAt(Point screenPoint);
    void doubleTap(const Finder& finder);
    /// Holds `touches` fingers on the element for `hold`, then lifts them:
    /// the fingers go down together in a row 20 points apart, centred on
    /// the element's centre.
    void longPress(const Finder& finder, Clock::duration hold = std::chrono::seconds(1), int touches = 1);
    /// The same at a point of the screen, whatever is there.
    void longPressAt(Point screenPoint, Clock::duration hold = std::chrono::seconds(1), int touches = 1);
    /// Drags from the element's centre by (dx, dy) in `steps` moves, 16 ms apart.
    void pan(const Finder& finder, double dx, double dy, int steps = 10);
    /// A quick 120-point drag in a direction (SwipeDirection bits).
    void swipe(const Finder& finder, unsigned direction);
    /// Focuses the field (a tap) and types the text one character at a time.
    void type(const Finder& finder, std::string_view text);
    /// Deletes `count` characters before the cursor of the focused field.
    void deleteBackward(const Finder& finder, int count = 1);
    /// Types on the keyboard, one key at a time, into whatever text input
    /// holds the focus (the focus may move between keys, as in a row of
    /// code boxes); throws DriverError when none does.
    void typeKeys(std::string_view text);
    /// The keyboard's delete key, `count` times, on the focused text input.
    void deleteKey(int count = 1);
    /// Pastes the text into the focused text input as one replacement at
    /// the cursor (the delegate sees it whole).
    void paste(std::string_view text);
    /// Drags from the element's centre through the offsets (each from the
    /// centre, one move 16 ms apart) and lifts the finger at the last.
    void drag(const Finder& finder, const std::vector<Point>& offsets);
    /// The return key of the field.
    void pressReturn(const Finder& finder);
    /// Taps the button of the front alert's action with this title.
    void alertAction(std::string_view title);
    /// Types into the front alert's text field number `index`.
    void alertType(std::size_t index, std::string_view text);
    /// Shows a row's swipe actions and taps the one with this title; the
    /// table is the first visible one unless named.
    void swipeAction(IndexPath row, std::string_view title, const std::optional<Finder>& table = std::nullopt);
    /// The titles of a row's swipe actions (shows them).
    std::vector<std::string> swipeActions(IndexPath row, const std::optional<Finder>& table = std::nullopt);
    /// Taps a row (scrolling it into view first).
    void tapRow(IndexPath row, const std::optional<Finder>& table = std::nullopt);
    /// Drags the scroll view (the element or the scroll view around it) to
    /// the content offset, as a finger would (pull past the top to bounce).
    void scroll(const Finder& finder, Point offset);
    /// Shows or hides the keyboard (height: the default when not given).
    void keyboard(bool show, std::optional<double> height = std::nullopt);

    // --- Time ---------------------------------------------------------------------
    /// Runs what is ready on the executors; the clock does not move.
    void runUntilIdle();
    /// Moves the clock by `by`, running what falls due.
    void advance(Clock::duration by);
    /// Runs until nothing is ready and no UI animation or transition is
    /// pending, moving the clock to each one's end; throws DriverError when
    /// one is still running after `limit` of platform time. With `mayMove`,
    /// asked before each move of the clock with how far ahead the next end
    /// is, it stops (and returns) where `mayMove` answers false.
    void settle(Clock::duration limit = std::chrono::seconds(60),
                const std::function<bool(Clock::duration untilNextEnd)>& mayMove = {});

    // --- What waits for time ----------------------------------------------------
    /// A point in the clock's schedule to look back to.
    struct TimeMark {
        std::uint64_t timers = 0;
        std::uint64_t animations = 0;
    };
    /// Timed work that is still pending: animations and transitions apart
    /// from other timed work (timers, delayed calls).
    struct Waiting {
        std::size_t timed = 0;
        /// From now to when the first and the last of the other timed work
        /// fall due.
        Clock::duration timedNext{};
        Clock::duration timedUntil{};
        std::size_t animations = 0;
        Clock::duration animationsUntil{};
        bool empty() const { return timed == 0 && animations == 0; }
    };
    TimeMark timeMark() const;
    /// What was scheduled since `mark` and still waits for time, due within
    /// `horizon` from now (an empty answer without a manual clock).
    Waiting waitingSince(const TimeMark& mark, Clock::duration horizon) const;

private:
    void layoutAll() const;
    Point screenCenter(View& view) const;
    void checkHittable(View& view, Point point) const;
    /// Moves the clock until no modal presentation or dismissal runs (at
    /// most 5 s): taps, double taps and long presses wait for it first.
    void awaitModalTransitions();
    TableView& tableNamed(const std::optional<Finder>& table) const;
    ScrollView& scrollViewFor(View& view) const;
    std::shared_ptr<DriverClock> clock_;
    std::optional<std::string> lastTapIgnored_;
};

}  // namespace platform::ui::test
