// Hit-area, image, text, gradient and toggle buttons, gradients and the
// checkbox, on a screen driven by the UI test driver.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Brasko/TargetActionable.hpp"
#include "FrittelElements/Button.hpp"
#include "FrittelElements/Checkbox.hpp"
#include "FrittelElements/GradientView.hpp"
#include "FrittelElements/ImageButton.hpp"
#include "FrittelElements/ToggleButton.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/UIDriver.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

using platform::ui::test::byId;

namespace {

using platform::ui::Color;
namespace ControlStates = platform::ui::ControlStates;
using platform::ui::Image;
using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::UserInterfaceStyle;
using frittel::Gradient;
using frittel::GradientAppearance;

const Color red{1, 0, 0}, blue{0, 0, 1}, green{0, 1, 0};

class ControlScreen : public platform::ui::test::ScreenTest {
protected:
    std::shared_ptr<platform::ui::ViewController> root = std::make_shared<platform::ui::ViewController>();
    std::shared_ptr<platform::ui::Window> window;

    void SetUp() override { window = show(root); }

    // Frames are in the root view's coordinates, which line up with those of tapAt, so a control
    // framed at {100, 100} is tapped from 100 on. The identifier is what byId finds it by.
    template <class V>
    std::shared_ptr<V> place(std::shared_ptr<V> view, Rect frame, std::string id) {
        view->setFrame(frame);
        view->setAccessibilityIdentifier(std::move(id));
        root->view()->addSubview(view);
        ui.settle();
        return view;
    }
};

// --- Hit area, image and text buttons ---------------------------------------------------

TEST(HitArea, GrowsShortSidesToTheMinimumAroundTheCentre) {
    platform::test::World world;
    struct Case {
        platform::ui::Size size, minimum;
        Rect expected;
    };
    // The growth is split evenly: 20 to 44 adds 24, so 12 on each side and an origin of -12. In
    // the second case only the height is short, by 14, giving -7 and an unchanged width. A side at
    // or above its minimum is left alone, and a zero minimum grows nothing.
    for (const Case& c : std::vector<Case>{{{20, 20}, {44, 44}, {-12, -12, 44, 44}},
                                           {{60, 30}, {44, 44}, {0, -7, 60, 44}},
                                           {{50, 50}, {44, 44}, {0, 0, 50, 50}},
                                           {{20, 20}, {0, 0}, {0, 0, 20, 20}}}) {
        frittel::UIButtonWithMinimumHitArea button(Rect{{0, 0}, c.size});
        button.minimumHitAreaSize = c.minimum;
        EXPECT_EQ(button.hitArea(), c.expected);
    }
}

TEST_F(ControlScreen, ASmallButtonTakesTapsInItsMinimumArea) {
    auto button = place(std::make_shared<frittel::ImageButton>(), {100, 100, 20, 20}, "close");
    int taps = 0;
    button->addTarget([&](platform::ui::Control&) { ++taps; }, platform::ui::ControlEvent::touchUpInside);
    ui.tapAt({89, 89});    // 11 points outside, within the 44-point square
    EXPECT_EQ(taps, 1);
    ui.tapAt({131, 110});  // 11 points right of it
    EXPECT_EQ(taps, 2);
    // In the button's own coordinates the area runs from -12 up to 32, which is 88 to 132 on
    // screen. This point lies half a point outside it.
    EXPECT_FALSE(button->pointInside({-12.5, 10}));
    EXPECT_FALSE(button->pointInside({32, 10}));  // maximum edge excluded
}

TEST_F(ControlScreen, ImageAndTextButtonsDimTheirContentPerState) {
    auto image = place(std::make_shared<frittel::ImageButton>(), {10, 10, 44, 44}, "image");
    auto text = place(std::make_shared<frittel::TextButton>(), {10, 60, 44, 44}, "text");
    image->setImage(Image("icon", {24, 24}));
    text->setAttributedTitle(platform::ui::AttributedString("OK"));
    EXPECT_EQ(image->platform::ui::Button::image(ControlStates::normal), Image("icon", {24, 24}));
    EXPECT_EQ(image->backgroundColor(), Color::clear());

    const auto alphas = [&] { return std::pair(image->imageView().alpha(), text->titleLabel().alpha()); };
    EXPECT_EQ(alphas(), std::pair(1.0, 1.0));
    image->setHighlighted(true);
    text->setHighlighted(true);
    EXPECT_EQ(alphas(), std::pair(0.6, 0.6));
    image->setHighlighted(false);
    text->setHighlighted(false);
    image->setEnabled(false);
    text->setEnabled(false);
    EXPECT_EQ(alphas(), std::pair(0.4, 0.4));

    // Selection does not refresh; the next refresh finds no entry for it.
    image->setEnabled(true);
    image->setSelected(true);
    // Setting an opacity refreshes the look, but the button is selected and looks up that state:
    // having no entry, it gives 1.0, not the 0.5 just stored for normal.
    image->setImageOpacity(0.5, ControlStates::normal);
    EXPECT_EQ(image->imageView().alpha(), 1.0);
    image->setSelected(false);
    // Clearing the selection did not refresh the look. Setting highlighted does, although it was
    // already false, and only then does the normal state's 0.5 show.
    image->setHighlighted(false);
    EXPECT_EQ(image->imageView().alpha(), 0.5);

    image->setImage(std::nullopt);
    EXPECT_EQ(image->platform::ui::Button::image(ControlStates::normal), std::nullopt);
    text->setAttributedTitle(std::nullopt);
    EXPECT_EQ(text->platform::ui::Button::attributedTitle(ControlStates::normal), std::nullopt);
}

// --- Gradients ----------------------------------------------------------------------

TEST(Gradients, AppearancePerInterfaceStyle) {
    const GradientAppearance light({red, blue}, GradientAppearance::Point::top(), GradientAppearance::Point::bottom());
    const GradientAppearance dark({green, blue}, GradientAppearance::Point::left(), GradientAppearance::Point::right());
    const Gradient both(light, dark), only(light);
    for (auto style : {UserInterfaceStyle::unspecified, UserInterfaceStyle::light, UserInterfaceStyle::dark}) {
        platform::ui::TraitCollection traits;
        traits.userInterfaceStyle = style;
        // Only the dark style picks the dark appearance; unspecified counts as light. With no dark
        // appearance given, the light one serves all three styles.
        EXPECT_EQ(both.appearance(traits), style == UserInterfaceStyle::dark ? dark : light);
        EXPECT_EQ(only.appearance(traits), light);
    }
}

TEST(Gradients, BuildersPresetsAndRawTypes) {
    EXPECT_EQ(Gradient({red}, GradientAppearance::Point::top(), GradientAppearance::Point::bottomRight()),
              Gradient({red}, Point{0.5, 0}, Point{1, 1}));
    const Gradient g(GradientAppearance({red, green, blue}, Point{0, 0}, Point{1, 0.5}, std::vector<double>{0, 0.2, 1}),
                     GradientAppearance({blue}, Point{0.1, 0.2}, Point{0.3, 0.4}));
    // Swapping the points and reversing the colours each undo themselves when applied twice. The
    // single applications below show what moves: the start point becomes the old end {1, 0.5}, and
    // the colours come back to front.
    EXPECT_EQ(g.swappingPoints().swappingPoints(), g);
    EXPECT_EQ(g.reversingColors().reversingColors(), g);
    EXPECT_EQ(g.swappingPoints().anyAppearance.startPoint, (Point{1, 0.5}));
    EXPECT_EQ(g.reversingColors().anyAppearance.colors, (std::vector<Color>{blue, green, red}));
    EXPECT_NE(g, Gradient(g.anyAppearance));
    EXPECT_EQ(Gradient::blackToClear(), Gradient({Color::black(), Color::clear()}, Point{0.5, 0}, Point{0.5, 1}));
    EXPECT_EQ(GradientAppearance::gradientType(2), GradientAppearance::GradientType::conic);
    // 2 is the last raw value that maps to a type; a number on either side of the range gives
    // nothing instead of an enum value without a name.
    EXPECT_EQ(GradientAppearance::gradientType(3), std::nullopt);
    EXPECT_EQ(GradientAppearance::gradientType(-1), std::nullopt);
}

TEST_F(ControlScreen, GradientViewShowsItsGradientAndFollowsTheStyle) {
    auto view = place(std::make_shared<frittel::GradientView>(), {0, 0, 100, 100}, "fade");
    auto& layer = view->gradientLayer();
    // The gradient layer is the view's own layer and not a sublayer, so it has the view's size
    // without any layout code.
    EXPECT_EQ(&view->layer(), &layer);
    EXPECT_TRUE(layer.colors.empty());

    // The dark appearance leaves out the locations and the type that the light one sets. On the
    // switch the view has to write those too, or {0, 1} and radial would stay behind from the
    // light look.
    const Gradient g(GradientAppearance({red, blue}, Point{0, 0}, Point{1, 1}, std::vector<double>{0, 1},
                                        GradientAppearance::GradientType::radial),
                     GradientAppearance({green}, Point{0.5, 0}, Point{0.5, 1}));
    view->setGradient(g);
    EXPECT_EQ(layer.colors, (std::vector<Color>{red, blue}));
    EXPECT_EQ(layer.locations, (std::vector<double>{0, 1}));
    EXPECT_EQ(layer.type, platform::ui::GradientType::radial);

    view->setOverrideUserInterfaceStyle(UserInterfaceStyle::dark);
    EXPECT_EQ(layer.colors, (std::vector<Color>{green}));
    EXPECT_TRUE(layer.locations.empty());  // no locations: spread evenly
    EXPECT_EQ(layer.type, platform::ui::GradientType::axial);

    // An equal gradient leaves the layer alone; none clears the colours.
    layer.colors = {red};
    // Applying the gradient again would turn the planted red to green. It stays because an equal
    // gradient is not applied a second time, so a value written straight to the layer lasts until
    // the gradient or the style really changes.
    view->setGradient(g);
    EXPECT_EQ(layer.colors, (std::vector<Color>{red}));
    view->setGradient(std::nullopt);
    EXPECT_TRUE(layer.colors.empty());
    EXPECT_EQ(layer.startPoint, (Point{0.5, 0}));  // the rest stays
}

// --- Gradient button ----------------------------------------------------------------

TEST_F(ControlScreen, GradientButtonLooksPerState) {
    auto button = place(std::make_shared<frittel::Button>(), {10, 10, 100, 40}, "go");
    struct Look {
        double content, overlay;
        std::optional<Color> overlayColor;
    };
    const auto look = [&] {
        return Look{button->button->alpha(), button->overlayView->alpha(), button->overlayView->backgroundColor()};
    };
    EXPECT_EQ(button->backgroundView->alpha(), 1.0);
    EXPECT_EQ(look().overlay, 0.0);

    button->setHighlighted(true);
    EXPECT_EQ(look().content, 1.0);
    // Pressing darkens the button with a 7% black overlay and leaves the content at full opacity,
    // unlike the plain image and text buttons, which dim their content to 0.6.
    EXPECT_EQ(look().overlay, 0.07);
    EXPECT_EQ(look().overlayColor, Color::black());
    button->setHighlighted(false);

    button->setEnabled(false);
    EXPECT_EQ(look().content, 0.4);
    EXPECT_EQ(button->backgroundView->alpha(), 0.4);
    EXPECT_EQ(look().overlay, 0.0);
    // Disabling dims the inner button and the background view, not the control itself, whose own
    // white background stays opaque. The button thus fades towards white, whatever lies behind it.
    EXPECT_EQ(button->alpha(), 1.0);
    EXPECT_EQ(button->backgroundColor(), Color::white());
    button->setEnabled(true);

    // States without entries: selected, highlighted and selected.
    button->setGradient(Gradient({red}, Point{0, 0}, Point{1, 1}), ControlStates::normal);
    // States are looked up as a whole: highlighted and selected together find nothing, even though
    // highlighted alone has an entry. A missing entry gives the overlay opacity 1.0 with a clear
    // colour, so it is invisible, and no gradient, although normal has one.
    for (bool highlighted : {false, true}) {
        button->setSelected(true);
        button->setHighlighted(highlighted);
        EXPECT_EQ(look().content, 1.0);
        EXPECT_EQ(look().overlay, 1.0);
        EXPECT_EQ(look().overlayColor, Color::clear());
        EXPECT_TRUE(button->gradientLayer->colors.empty());
    }
}

TEST_F(ControlScreen, PressingTheGradientButtonRefreshesThroughTheHighlightObservation) {
    auto button = place(std::make_shared<frittel::Button>(), {10, 10, 100, 40}, "go");
    std::vector<double> overlayDuringAction;
    // The overlay is sampled inside the touch-down action and is already at 0.07, so the highlight
    // and its refresh come before the action runs.
    button->addAction(platform::ui::ControlEvent::touchDown,
                      [&](frittel::UIButtonWithMinimumHitArea&) { overlayDuringAction.push_back(button->overlayView->alpha()); });
    int firstTaps = 0, secondTaps = 0;
    button->setAction(platform::ui::ControlEvent::touchUpInside, [&](platform::ui::Button&) { ++firstTaps; });
    // setAction keeps one action per event, so this one replaces the first, and a single tap
    // counts 0 and 1.
    button->setAction(platform::ui::ControlEvent::touchUpInside, [&](platform::ui::Button&) { ++secondTaps; });
    ui.tap(byId("go"));
    EXPECT_EQ(overlayDuringAction, (std::vector<double>{0.07}));
    EXPECT_EQ(button->overlayView->alpha(), 0.0);  // released
    EXPECT_EQ(firstTaps, 0);
    EXPECT_EQ(secondTaps, 1);
}

TEST_F(ControlScreen, GradientsPerStateAndTheirDarkAppearance) {
    auto button = place(std::make_shared<frittel::Button>(), {10, 10, 100, 40}, "go");
    const Gradient a({red}, Point{0, 0}, Point{1, 1});
    const Gradient b(GradientAppearance({blue}, Point{0, 0}, Point{1, 1}),
                     GradientAppearance({green}, Point{0, 0}, Point{1, 1}));
    // With no entries yet, the gradient for normal is also stored for highlighted and disabled,
    // which gives three. Those then stand on their own: setting b for normal later leaves both at
    // a.
    button->setGradient(a, ControlStates::normal);
    EXPECT_EQ(button->gradients.size(), 3u);
    EXPECT_EQ(button->gradients.at(ControlStates::highlighted), a);
    EXPECT_EQ(button->gradients.at(ControlStates::disabled), a);
    button->setGradient(b, ControlStates::normal);
    EXPECT_EQ(button->gradients.at(ControlStates::normal), b);
    EXPECT_EQ(button->gradients.at(ControlStates::highlighted), a);
    EXPECT_EQ(button->gradientLayer->colors, (std::vector<Color>{blue}));

    button->setOverrideUserInterfaceStyle(UserInterfaceStyle::dark);
    EXPECT_EQ(button->gradientLayer->colors, (std::vector<Color>{green}));
    button->setEnabled(false);  // a, no dark appearance: the any one in dark mode
    EXPECT_EQ(button->gradientLayer->colors, (std::vector<Color>{red}));
    button->setEnabled(true);

    // Passing none erases the entry for normal alone and leaves the other two. Normal is the
    // current state, so the layer loses its colours and does not borrow those of highlighted.
    button->setGradient(std::nullopt, ControlStates::normal);
    EXPECT_FALSE(button->gradients.contains(ControlStates::normal));
    EXPECT_EQ(button->gradients.size(), 2u);
    EXPECT_TRUE(button->gradientLayer->colors.empty());

    button->setBackgroundColor(red, ControlStates::selected);
    ASSERT_TRUE(button->backgroundImage(ControlStates::selected).has_value());
    EXPECT_EQ(button->backgroundImage(ControlStates::selected)->size(), (platform::ui::Size{1, 1}));
    button->setBackgroundColor(std::nullopt, ControlStates::selected);
    EXPECT_EQ(button->button->backgroundImage(ControlStates::selected), std::nullopt);

    button->layer().setCornerRadius(8);
    // The gradient layer takes over the corner radius and the frame during layout, so the test
    // asks for a pass after changing the radius.
    button->setNeedsLayout();
    ui.settle();
    EXPECT_EQ(button->gradientLayer->cornerRadius(), 8);
    EXPECT_EQ(button->gradientLayer->frame(), (Rect{0, 0, 100, 40}));
}

// --- Toggle button ------------------------------------------------------------------

class CountingToggle : public frittel::ToggleButton {
public:
    void update() override {
        ++updates;
        frittel::ToggleButton::update();
    }
    int updates = 0;
};

platform::ui::AttributedString title(std::string text) { return platform::ui::AttributedString(std::move(text)); }

TEST_F(ControlScreen, ATapFlipsTheToggleUpdatesTheLookThenReports) {
    auto toggle = place(std::make_shared<frittel::ToggleButton>(), {10, 10, 200, 50}, "toggle");
    toggle->setAttributedTitle(title("Off"), frittel::ToggleButton::State::normal);
    toggle->setAttributedTitle(title("On"), frittel::ToggleButton::State::on);
    toggle->setBackgroundColor(red, frittel::ToggleButton::State::on);
    toggle->setBorderColor(blue, frittel::ToggleButton::State::on);
    toggle->setLeftImage(Image("check", {26, 26}), frittel::ToggleButton::State::on);
    std::vector<std::string> seen;
    // The title is read inside the callback, so "on On" shows that the look had changed before the
    // report; the reverse order would give "on Off".
    toggle->didToggleOnStatus = [&](bool on) {
        seen.push_back(std::string(on ? "on " : "off ") + toggle->button->currentTitle().value_or("?"));
    };
    ui.tap(byId("toggle"));
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(seen, (std::vector<std::string>{"on On"}));
    EXPECT_EQ(toggle->button->backgroundColor(), red);
    EXPECT_EQ(toggle->button->layer().borderColor, blue);
    EXPECT_EQ(toggle->leftImageView->image(), Image("check", {26, 26}));
    ui.settle();
    // The left inset makes room for the image: 47 in all, of which 26 is the image's width. With
    // the toggle off there is no left image, and the inset drops to 8, as on the right.
    EXPECT_EQ(toggle->button->button->titleEdgeInsets().left, 13 + 26 + 8);
    EXPECT_EQ(toggle->button->button->titleEdgeInsets().right, 8);

    ui.tap(byId("toggle"));
    EXPECT_FALSE(toggle->isOn());
    // The normal state has no background colour of its own, so the red is taken away rather than
    // kept. Titles differ: a state without an entry keeps the normal title.
    EXPECT_EQ(toggle->button->backgroundColor(), std::nullopt);
    ui.settle();
    EXPECT_EQ(toggle->button->button->titleEdgeInsets().left, 8);

    // Setting isOn in code changes the look but reports nothing.
    toggle->setOn(true);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(toggle->button->currentTitle(), "On");
}

TEST_F(ControlScreen, ADisabledToggleIgnoresTapsAndShowsItsDisabledLook) {
    auto toggle = place(std::make_shared<frittel::ToggleButton>(), {10, 10, 200, 50}, "toggle");
    toggle->setAttributedTitle(title("Off"), frittel::ToggleButton::State::normal);
    toggle->setAttributedTitle(title("Unavailable"), frittel::ToggleButton::State::disabled);
    toggle->setEnabled(false);
    int reports = 0;
    toggle->didToggleOnStatus = [&](bool) { ++reports; };
    ui.tap(byId("toggle"));
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(reports, 0);
    // Here toggle->button is a gradient button, and its own button member is the control inside
    // it. Disabling the toggle is passed down to the gradient button, which dims the inner one to
    // 0.4.
    EXPECT_FALSE(toggle->button->isEnabled());
    EXPECT_EQ(toggle->button->button->alpha(), 0.4);
    EXPECT_EQ(toggle->button->currentTitle(), "Unavailable");
}

TEST_F(ControlScreen, ToggleTitlesFollowTheirEntries) {
    auto toggle = place(std::make_shared<frittel::ToggleButton>(), {10, 10, 200, 50}, "toggle");
    toggle->setAttributedTitle(title("Plain"), frittel::ToggleButton::State::normal);
    toggle->setOn(true);  // no entry under on: the normal title stays
    EXPECT_EQ(toggle->button->currentTitle(), "Plain");
    toggle->setAttributedTitle(std::nullopt, frittel::ToggleButton::State::on);  // an empty entry clears it
    EXPECT_EQ(toggle->button->button->attributedTitle(ControlStates::normal), std::nullopt);

    // A title's paragraph alignment also sets the button's content alignment. A title without a
    // paragraph style leaves the last alignment in place, so "No style" is still on the right.
    platform::ui::TextAttributes right;
    right.paragraphStyle = platform::ui::ParagraphStyle{};
    right.paragraphStyle->alignment = platform::ui::TextAlignment::right;
    toggle->setAttributedTitle(platform::ui::AttributedString("Right", right), frittel::ToggleButton::State::on);
    EXPECT_EQ(toggle->button->contentHorizontalAlignment(), platform::ui::ContentHorizontalAlignment::right);
    toggle->setAttributedTitle(title("No style"), frittel::ToggleButton::State::on);
    EXPECT_EQ(toggle->button->contentHorizontalAlignment(), platform::ui::ContentHorizontalAlignment::right);

    toggle->setShrinkable(true);
    EXPECT_TRUE(toggle->button->titleLabel().adjustsFontSizeToFitWidth);
    EXPECT_EQ(toggle->button->titleLabel().minimumScaleFactor, 0.7);
    EXPECT_EQ(frittel::ToggleButton::state(3), frittel::ToggleButton::State::on);
    EXPECT_EQ(frittel::ToggleButton::state(4), std::nullopt);
}

TEST_F(ControlScreen, ToggleRefreshesOnlyOnARealChange) {
    auto toggle = place(std::make_shared<CountingToggle>(), {10, 10, 200, 50}, "toggle");
    // Taken after placing, so the refreshes of setting up are not counted. Setting the off state
    // and a width of 2 changes nothing, as those values are already held; only 3 brings a refresh.
    const int updates = toggle->updates;
    toggle->setOn(false);
    toggle->setBorderWidth(2);
    EXPECT_EQ(toggle->updates, updates);
    toggle->setBorderWidth(3);
    EXPECT_EQ(toggle->updates, updates + 1);

    // Clears any layout still due, so needsLayout reports on setImageSize alone. A size equal to
    // the present one asks for no layout; a new height is enough to ask for one.
    toggle->layoutIfNeeded();
    toggle->setImageSize({26, 26});
    EXPECT_FALSE(toggle->needsLayout());
    toggle->setImageSize({26, 30});
    EXPECT_TRUE(toggle->needsLayout());
}

TEST_F(ControlScreen, AnotherTouchUpInsideActionReplacesTheToggle) {
    auto toggle = place(std::make_shared<frittel::ToggleButton>(), {10, 10, 200, 50}, "toggle");
    int other = 0;
    // The toggle listens to taps through a touch-up-inside action on this innermost button.
    // setAction replaces that action, so taps stop flipping the toggle.
    brasko::setAction<frittel::UIButtonWithMinimumHitArea>(*toggle->button->button,
                                                            platform::ui::ControlEvent::touchUpInside,
                                                            [&](frittel::UIButtonWithMinimumHitArea&) { ++other; });
    ui.tap(byId("toggle"));
    EXPECT_EQ(other, 1);
    EXPECT_FALSE(toggle->isOn());
}

// --- Checkbox -----------------------------------------------------------------------

TEST_F(ControlScreen, CheckboxTogglesOnTouchWithCallbacksInOrder) {
    auto box = place(std::make_shared<frittel::Checkbox>(), {100, 100, 20, 20}, "box");
    box->setEnabledAndCheckedImg(Image("on", {20, 20}));
    box->setEnabledAndNotCheckedImg(Image("off", {20, 20}));
    EXPECT_EQ(box->checkboxImage->image(), Image("off", {20, 20}));

    std::vector<std::string> calls;
    bool allow = true;
    box->valueShouldChange = [&](frittel::Checkbox&, bool proposed) {
        calls.push_back("should " + std::to_string(proposed));
        return allow;
    };
    box->valueWillChange = [&](frittel::Checkbox&, bool v) { calls.push_back("will " + std::to_string(v)); };
    box->valueDidChange = [&](frittel::Checkbox&, bool v) { calls.push_back("did " + std::to_string(v)); };
    int events = 0;
    // Subscribes to every control event to show that a tap sends none; code that follows the value
    // has to use the callbacks.
    box->addTarget([&](platform::ui::Control&) { ++events; }, platform::ui::ControlEvent::allEvents);

    ui.tap(byId("box"));
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(box->checkboxImage->image(), Image("on", {20, 20}));
    EXPECT_EQ(calls, (std::vector<std::string>{"should 1", "will 0", "did 0"}));
    EXPECT_EQ(events, 0);

    calls.clear();
    allow = false;
    ui.tap(byId("box"));
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(box->checkboxImage->image(), Image("on", {20, 20}));
    // A refusal ends the change before the will and did callbacks, so the question is the only
    // call, and value and image stay.
    EXPECT_EQ(calls, (std::vector<std::string>{"should 0"}));

    // In code: only the after-notification, also without a change.
    calls.clear();
    box->setChecked(true);
    box->setChecked(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"did 1", "did 1"}));
}

TEST_F(ControlScreen, CheckboxImagesHaveNoFallbackAndFollowEnabled) {
    auto box = place(std::make_shared<frittel::Checkbox>(), {100, 100, 20, 20}, "box");
    // Only the image for disabled and checked is set. While the box is enabled that leaves nothing
    // to show, and disabling it brings the image up at once, before the settle.
    box->setDisabledAndCheckedImg(Image("disabled-on", {20, 20}));
    box->setChecked(true);
    EXPECT_EQ(box->checkboxImage->image(), std::nullopt);  // no enabled-and-checked image
    box->setEnabled(false);
    EXPECT_EQ(box->checkboxImage->image(), Image("disabled-on", {20, 20}));
    ui.settle();
    EXPECT_EQ(box->checkboxImage->frame(), (Rect{0, 0, 20, 20}));
}

TEST_F(ControlScreen, CheckboxAcceptsTouchesWithinItsInsets) {
    auto box = place(std::make_shared<frittel::Checkbox>(), {100, 100, 20, 20}, "box");
    // Positive insets widen the touch area here: the 20-point box then accepts -10 up to 30 in
    // both directions. The tap at 91 is -9 in the box's coordinates, hence inside.
    box->hitTestInsets = {10, 10, 10, 10};
    ui.tapAt({91, 110});  // 9 points left of it
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(box->pointInside({-11, 10}));
    EXPECT_TRUE(box->pointInside({-10, -10}));
    EXPECT_FALSE(box->pointInside({30, 10}));  // maximum edge excluded

    // Hidden or disabled, the box refuses even its centre point, so the last tap leaves the check
    // mark from the first one in place.
    box->setHidden(true);
    EXPECT_FALSE(box->pointInside({10, 10}));
    box->setHidden(false);
    box->setEnabled(false);
    EXPECT_FALSE(box->pointInside({10, 10}));
    ui.tapAt({110, 110});
    EXPECT_TRUE(box->isChecked());
}

}  // namespace
