// Touches, gesture recognisers, controls and text input.
#include <gmock/gmock.h>

#include "UITestSupport.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/GestureRecognizer.hpp"
#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/ScrollView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/SegmentedControl.hpp"
#include "platform/uikit/Switch.hpp"
#include "platform/uikit/TextField.hpp"
#include "platform/uikit/TouchInjector.hpp"

namespace uitest {
namespace {

using ::testing::ElementsAre;

// Shows an empty view controller in a window before each test. Views go straight into its view
// through add(), which also gives each one the identifier that byId() later looks up.
class InputTest : public UITest {
protected:
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
    std::shared_ptr<Window> window;
    void SetUp() override { window = show(root); }
    template <class T>
    std::shared_ptr<T> add(std::shared_ptr<T> v, const std::string& id) {
        v->setAccessibilityIdentifier(id);
        root->view()->addSubview(v);
        return v;
    }
};

TEST_F(InputTest, ControlsTrackTouchesAndSendTheirEvents) {
    auto button = add(std::make_shared<Button>(Rect{20, 100, 100, 44}), "button");
    std::vector<std::string> events;
    button->addTarget([&](Control&) { events.push_back("down"); }, ControlEvent::touchDown);
    auto token = button->addTarget([&](Control&) { events.push_back("up"); }, ControlEvent::touchUpInside);
    ui.tap(byId("button"));
    EXPECT_THAT(events, ElementsAre("down", "up"));
    // Just the touchUpInside target goes. The touchDown one stays, so a disabled button that still
    // tracked the tap would add a second "down" to the list.
    button->removeTarget(token);
    button->setEnabled(false);
    ui.tap(byId("button"));
    EXPECT_THAT(events, ElementsAre("down", "up"));

    auto toggle = add(std::make_shared<Switch>(), "toggle");
    // The switch is made without a frame, so it is placed by its centre, clear of the button above
    // it.
    toggle->setCenter({200, 300});
    int changes = 0;
    toggle->addTarget([&](Control&) { ++changes; }, ControlEvent::valueChanged);
    ui.tap(byId("toggle"));
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(toggle->accessibilityValue(), "1");
    EXPECT_EQ(changes, 1);

    auto segments = add(std::make_shared<SegmentedControl>(std::vector<std::string>{"Day", "Week"}), "range");
    segments->setFrame({20, 400, 200, 32});
    segments->setTitleTextAttributes(TextAttributes{.font = Font::systemFont(15), .foregroundColor = Color::white()},
                                     ControlStates::normal);
    // No font is given for the selected state. The selected title must therefore get its font from
    // the normal attributes, which shows that the two sets are merged one attribute at a time.
    segments->setTitleTextAttributes(TextAttributes{.foregroundColor = Color::black()}, ControlStates::selected);
    ui.tap(byText("Week"));  // the segment label is not interactive: the control takes the tap
    EXPECT_EQ(segments->selectedSegmentIndex(), 1);
    // Titles take the normal attributes; the selected one's colour wins over them.
    auto* day = dynamic_cast<Label*>(ui.find(byText("Day")));
    auto* week = dynamic_cast<Label*>(ui.find(byText("Week")));
    // dynamic_cast gives null for a view that is not a Label, so stop here before the pointers are
    // used.
    ASSERT_TRUE(day && week);
    EXPECT_EQ(day->textColor(), Color::white());
    EXPECT_EQ(week->textColor(), Color::black());
    EXPECT_EQ(week->font(), Font::systemFont(15));
}

TEST_F(InputTest, TapLongPressPanAndSwipeRecognisers) {
    auto area = add(std::make_shared<View>(Rect{0, 100, 393, 400}), "area");
    std::vector<std::string> seen;
    // Both recognisers write to the same list, so each exact match below also proves that the
    // other one stayed silent.
    auto tap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer& r) { seen.push_back("tap " + toString(r.state())); });
    auto press = std::make_shared<LongPressGestureRecognizer>(
        [&](GestureRecognizer& r) { seen.push_back("press " + toString(r.state())); });
    area->addGestureRecognizer(tap);
    area->addGestureRecognizer(press);

    ui.tap(byId("area"));
    EXPECT_THAT(seen, ElementsAre("tap ended"));
    seen.clear();
    // 600 ms is enough for the press's default duration, and the release must not count as a tap
    // as well.
    ui.longPress(byId("area"), 600ms);
    EXPECT_THAT(seen, ElementsAre("press began", "press ended"));
    seen.clear();

    // Both leave the area first, so that they can neither compete with the pan nor add entries to
    // the list.
    area->removeGestureRecognizer(tap.get());
    area->removeGestureRecognizer(press.get());
    Point translation;
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& r) {
        seen.push_back("pan " + toString(r.state()));
        // Overwritten on each callback, so the value checked at the end is the one seen at "pan
        // ended". The cast holds because this handler is given to a pan recogniser alone.
        translation = static_cast<PanGestureRecognizer&>(r).translation(area.get());
    });
    area->addGestureRecognizer(pan);
    // The drag has 4 steps: the first one begins the pan, the other three change it and the lift
    // ends it, which makes five events.
    ui.pan(byId("area"), 0, 100, 4);
    EXPECT_THAT(seen, ElementsAre("pan began", "pan changed", "pan changed", "pan changed", "pan ended"));
    EXPECT_EQ(translation, (Point{0, 100}));
    area->removeGestureRecognizer(pan.get());
    seen.clear();

    auto swipe = std::make_shared<SwipeGestureRecognizer>([&](GestureRecognizer&) { seen.push_back("swipe"); });
    swipe->direction = SwipeDirection::down;
    area->addGestureRecognizer(swipe);
    // The swipe up comes first and must leave no entry; the single one expected is from the swipe
    // down.
    ui.swipe(byId("area"), SwipeDirection::up);
    ui.swipe(byId("area"), SwipeDirection::down);
    EXPECT_THAT(seen, ElementsAre("swipe"));
}

TEST_F(InputTest, SeveralFingersHeldTogetherDriveMultiTouchRecognisers) {
    auto area = add(std::make_shared<View>(Rect{0, 100, 393, 400}), "area");
    std::vector<std::string> seen;
    auto three = std::make_shared<LongPressGestureRecognizer>(
        [&](GestureRecognizer& r) { seen.push_back("three " + toString(r.state())); });
    three->numberOfTouchesRequired = 3;
    three->minimumPressDuration = 2.0;
    auto four = std::make_shared<LongPressGestureRecognizer>(
        [&](GestureRecognizer& r) { seen.push_back("four " + toString(r.state())); });
    four->numberOfTouchesRequired = 4;
    four->minimumPressDuration = 2.0;
    area->addGestureRecognizer(three);
    area->addGestureRecognizer(four);
    // Lets both recognisers work at the same time. When one stays silent below, the cause is then
    // its finger count or duration, not the other one shutting it out.
    struct Together : GestureRecognizerDelegate {
        bool shouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) override { return true; }
    };
    auto together = std::make_shared<Together>();
    three->delegate = together;
    four->delegate = together;

    // The first press has the three fingers but is 0.1 s short of the 2 s minimum; the second
    // lasts long enough but is one finger short.
    ui.longPress(byId("area"), 1900ms, 3);
    ui.longPress(byId("area"), 5s, 2);
    EXPECT_THAT(seen, ElementsAre()) << "too short, or too few fingers";
    // Exactly the minimum duration counts as long enough.
    ui.longPress(byId("area"), 2s, 3);
    EXPECT_THAT(seen, ElementsAre("three began", "three ended"));
    seen.clear();
    ui.longPress(byId("area"), 2s, 4);
    EXPECT_THAT(seen, ElementsAre("four began", "four ended")) << "four fingers are too many for the other";
    // The injected touches are shared state outside the fixture, so the presses above must have
    // lifted each finger before the manual touches start.
    EXPECT_FALSE(TouchInjector::isTouching());

    // One finger of several is moved and lifted on its own.
    seen.clear();
    auto a = TouchInjector::addTouch({100, 300});
    auto b = TouchInjector::addTouch({140, 300});
    auto c = TouchInjector::addTouch({180, 300});
    // Each result can be empty and is dereferenced below, so check them before use.
    ASSERT_TRUE(a && b && c);
    // A move of 2 points across and 1 down is about 2.2 points, too little to make the press fail.
    TouchInjector::moveTouch(*c, {182, 301});  // within the allowed movement
    ui.advance(2s);
    EXPECT_THAT(seen, ElementsAre("three began"));
    // Lifting the middle finger leaves two down, so isTouching() stays true until the last one is
    // lifted.
    TouchInjector::endTouch(*b, {140, 300});
    EXPECT_TRUE(TouchInjector::isTouching());
    TouchInjector::endTouch(*a, {100, 300});
    TouchInjector::endTouch(*c, {182, 301});
    EXPECT_FALSE(TouchInjector::isTouching());
}

TEST_F(InputTest, APanLimitedToOneFingerIgnoresTwo) {
    auto area = add(std::make_shared<View>(Rect{0, 100, 393, 400}), "area");
    int pans = 0;
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer&) { ++pans; });
    pan->maximumNumberOfTouches = 1;
    area->addGestureRecognizer(pan);
    // The second finger lands before the first moves, so the pan already has one touch too many
    // when the 60-point movement comes.
    auto a = TouchInjector::addTouch({100, 300});
    auto b = TouchInjector::addTouch({150, 300});
    TouchInjector::moveTouch(*a, {100, 360});
    TouchInjector::endTouch(*a, {100, 360});
    TouchInjector::endTouch(*b, {150, 300});
    EXPECT_EQ(pans, 0);
    // The same 60 points with one finger do start the pan, so the silence above came from the
    // finger count and not from the distance.
    ui.pan(byId("area"), 0, 60, 3);
    EXPECT_GT(pans, 0);
}

TEST_F(InputTest, AButtonKeepsItsTapFromARecogniserAroundIt) {
    auto area = add(std::make_shared<View>(Rect{0, 100, 393, 400}), "area");
    auto button = std::make_shared<Button>(Rect{10, 10, 100, 44});
    button->setAccessibilityIdentifier("inner");
    area->addSubview(button);
    int taps = 0, presses = 0;
    // This recogniser sits on the view around the button. The tap lands inside its area too, yet
    // the button must be the one to get it.
    area->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; }));
    button->addTarget([&](Control&) { ++presses; }, ControlEvent::touchUpInside);
    ui.tap(byId("inner"));
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(taps, 0);

    // A long press that is recognised cancels the button's tracking.
    auto press = std::make_shared<LongPressGestureRecognizer>([](GestureRecognizer&) {});
    // This time the recogniser is on the button itself. The count stays at 1 from the earlier tap,
    // so the release after the long press sends no touchUpInside.
    button->addGestureRecognizer(press);
    ui.longPress(byId("inner"), 1s);
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(InputTest, TypingGoesThroughTheDelegateAndTheKeyboardFollowsFocus) {
    // Records each proposed change as "location:text" and accepts digits alone, so a refused
    // character shows up in the record but not in the field.
    class Digits : public TextFieldDelegate {
    public:
        std::vector<std::string> asked;
        bool shouldChangeCharacters(TextField&, TextRange range, const std::string& s) override {
            asked.push_back(std::to_string(range.location) + ":" + s);
            // An empty string is a deletion and has to pass; testing it first also keeps s[0] from
            // being read when there is no character. The cast matters because std::isdigit is
            // undefined for negative values.
            return s.empty() || std::isdigit(static_cast<unsigned char>(s[0]));
        }
        bool textFieldShouldReturn(TextField& f) override {
            f.resignFirstResponder();
            return true;
        }
    };
    auto digits = std::make_shared<Digits>();
    auto field = add(std::make_shared<TextField>(Rect{20, 100, 200, 34}), "code");
    field->delegate = digits;
    auto other = add(std::make_shared<TextField>(Rect{20, 200, 200, 34}), "other");
    std::vector<std::string> notes;
    // No name and no object are given, so the observer hears every notification and has to pick
    // out the keyboard ones itself.
    auto token = platform::NotificationCenter::defaultCenter()->addObserver(
        std::nullopt, nullptr, [&](const platform::Notification& n) {
            // rfind with position 0 can match at the very start alone, which makes this a prefix
            // test.
            if (n.name.rfind("UIKeyboard", 0) == 0) notes.push_back(n.name);
        });
    int changed = 0;
    field->addTarget([&](Control&) { ++changed; }, ControlEvent::editingChanged);

    ui.type(byId("code"), "1a2");
    EXPECT_EQ(field->text(), "12");
    // The "a" is asked about at location 1 and refused, so the text does not grow and "2" is asked
    // about at location 1 again.
    EXPECT_THAT(digits->asked, ElementsAre("0:1", "1:a", "1:2"));
    // Two of the three characters were accepted, and a refused one sends no editingChanged.
    EXPECT_EQ(changed, 2);
    EXPECT_TRUE(Keyboard::isVisible());
    ui.deleteBackward(byId("code"));
    EXPECT_EQ(field->text(), "1");

    ui.tap(byId("other"));  // focus moves: the keyboard stays
    EXPECT_TRUE(other->isFirstResponder());
    ui.settle();
    // One single show sequence covers both the typing and the move to the other field: changing
    // focus between fields posts no hide and no second show.
    EXPECT_THAT(notes, ElementsAre(Keyboard::willChangeFrameNotification, Keyboard::willShowNotification,
                                   Keyboard::didShowNotification, Keyboard::didChangeFrameNotification));
    notes.clear();
    other->resignFirstResponder();
    ui.settle();
    EXPECT_FALSE(Keyboard::isVisible());
    EXPECT_THAT(notes, ElementsAre(Keyboard::willChangeFrameNotification, Keyboard::willHideNotification,
                                   Keyboard::didHideNotification, Keyboard::didChangeFrameNotification));
    // The handler writes to the local list by reference, and the default centre outlives this
    // test, so the observer must be gone before the list is.
    platform::NotificationCenter::defaultCenter()->removeObserver(token);
}

TEST_F(InputTest, SecureTextNeverAppearsInTheDump) {
    auto field = add(std::make_shared<TextField>(Rect{20, 100, 200, 34}), "password");
    field->traits.isSecureTextEntry = true;
    ui.type(byId("password"), "hunter2");
    EXPECT_EQ(field->text(), "hunter2");
    EXPECT_EQ(ui.screen().find("hunter2"), std::string::npos);
    // The dump shows one bullet for each of the seven characters, while text() still returns what
    // was typed.
    EXPECT_NE(ui.screen().find("\"\u2022\u2022\u2022\u2022\u2022\u2022\u2022\" editing secure"), std::string::npos);
}

TEST_F(InputTest, DraggingAScrollViewPastTheTopBouncesBack) {
    class Watcher : public ScrollViewDelegate {
    public:
        std::vector<std::string> events;
        // The offset has to be caught at the moment of release, because by the time the test can
        // look after settling it has gone back to 0.
        double offsetWhenReleased = 0;
        void scrollViewWillBeginDragging(ScrollView&) override { events.push_back("begin"); }
        void scrollViewDidEndDragging(ScrollView& s, bool decelerate) override {
            offsetWhenReleased = s.contentOffset().y;
            events.push_back(decelerate ? "end+decelerate" : "end");
        }
        void scrollViewDidEndDecelerating(ScrollView&) override { events.push_back("rest"); }
    };
    auto scroll = add(std::make_shared<ScrollView>(Rect{0, 0, 393, 852}), "scroll");
    // Without this the window's safe area could add an inset, and the resting offset at the top
    // would not be exactly 0.
    scroll->contentInsetAdjustmentBehavior = ContentInsetAdjustmentBehavior::never;
    scroll->setContentSize({393, 2000});
    auto watcher = std::make_shared<Watcher>();
    scroll->scrollDelegate = watcher;
    ui.scroll(byId("scroll"), {0, 500});
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 500}));
    // The point is the offset to reach, not a distance: the view stands at 500 and the drag takes
    // it to -70.
    ui.scroll(byId("scroll"), {0, -70});  // a pull to refresh
    EXPECT_EQ(watcher->offsetWhenReleased, -70);
    ui.settle();
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    // The first drag is released inside the content and ends at once. The second is released past
    // the top, so it reports deceleration and then a rest when the bounce is over.
    EXPECT_THAT(watcher->events, ElementsAre("begin", "end", "begin", "end+decelerate", "rest"));
}

// A row of pages that scrolls sideways on a page that scrolls down: a
// drag down moves the page, a drag sideways the row. A scroll view that
// cannot scroll at all still takes the drag (a pull to refresh).
TEST_F(InputTest, ADragAlongAnAxisTheInnerScrollViewCannotScrollMovesTheOuterOne) {
    auto page = add(std::make_shared<ScrollView>(Rect{0, 0, 393, 852}), "page");
    page->contentInsetAdjustmentBehavior = ContentInsetAdjustmentBehavior::never;
    page->setContentSize({393, 2000});
    auto row = std::make_shared<ScrollView>(Rect{0, 0, 393, 852});
    row->contentInsetAdjustmentBehavior = ContentInsetAdjustmentBehavior::never;
    row->setAccessibilityIdentifier("row");
    // Three pages make the content 1179 wide, but it is just as tall as the frame, so the row can
    // move sideways and not down.
    row->setContentSize({393 * 3, 852});
    page->addSubview(row);
    // The row covers the whole visible page here, so this drag lands on the row and has to be
    // passed on to the page.
    ui.scroll(byId("page"), {0, 300});
    EXPECT_EQ(page->contentOffset(), (Point{0, 300}));
    EXPECT_EQ(row->contentOffset(), (Point{0, 0}));
    ui.scroll(byId("row"), {393, 0});
    ui.settle();
    EXPECT_EQ(row->contentOffset(), (Point{393, 0}));
    EXPECT_EQ(page->contentOffset(), (Point{0, 300}));

    class Watcher : public ScrollViewDelegate {
    public:
        int drags = 0;
        void scrollViewWillBeginDragging(ScrollView&) override { ++drags; }
    };
    auto watcher = std::make_shared<Watcher>();
    row->scrollDelegate = watcher;
    // Go back to the start before the content shrinks, or the row would be left at offset 393 in
    // content 393 wide.
    row->setContentOffset({0, 0});
    row->setContentSize({393, 852});  // nothing to scroll: the inner one keeps the drag
    ui.scroll(byId("row"), {0, -70});
    EXPECT_EQ(watcher->drags, 1);
    // The page still stands at 300 from the first drag: it got none of this one, although it could
    // have moved.
    EXPECT_EQ(page->contentOffset(), (Point{0, 300}));
}

TEST_F(InputTest, UICallsOffTheMainExecutorGoToTheFatalHook) {
    auto label = std::make_shared<View>();
    bool threw = false;
    std::string message;
    // The error is caught inside the task, and what it says is kept in locals that the test can
    // check once the task has run.
    auto task = platform::startTask([&]() -> platform::Task<void> {
        try {
            label->setAlpha(0.5);
        } catch (const platform::FatalError& e) {
            threw = true;
            message = e.message();
        }
        // This makes the lambda a coroutine; without it the body would be a plain function that
        // has to return a Task.
        co_return;
    });
    // The task writes to the locals above by reference, so it must finish before they are checked
    // and before the test returns.
    world.runUntilIdle();
    EXPECT_TRUE(threw);
    EXPECT_EQ(message, "Main Thread Checker: UI API called on a background thread: View.setAlpha");
}

}  // namespace
}  // namespace uitest
