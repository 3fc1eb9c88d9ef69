// The kit's pressable controls, spinners and decorative views, driven by
// touches through the UI driver (paths that wander out and back go through
// the driver's touch injector) on virtual time.
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

#include "QuorvoUI/ActionButton.hpp"
#include "QuorvoUI/AnimatedLogo.hpp"
#include "QuorvoUI/HomeScreenIcon.hpp"
#include "QuorvoUI/LoadingIndicator.hpp"
#include "QuorvoUI/ProgressCircle.hpp"
#include "QuorvoUI/PulsingView.hpp"
#include "QuorvoUI/RecordingsButton.hpp"
#include "QuorvoUI/SocialButton.hpp"
#include "QuorvoUI/SyncIndicatorView.hpp"
#include "UITestFixture.hpp"
#include "platform/uikit/Animation.hpp"
#include "platform/uikit/AnimationLog.hpp"
#include "platform/uikit/TouchInjector.hpp"
#include "platform/uikit/UIEffectLog.hpp"

using platform::ui::test::byId;
using platform::ui::test::byText;

namespace quorvo::ui::test {
namespace {

using namespace platform::ui;

class KitControlsTest : public KitScreenTest {};

// One table over the pressable controls: a path of touch points (offsets to
// the right of the control's right edge; 0 is the centre), and what follows.
struct Pressable {
    std::string name;
    // Makes a new control for each path, so no pressed state carries over from the path before.
    std::function<std::shared_ptr<View>()> make;
    std::function<void(View&, std::function<void()>)> setOnPressed;
    std::function<void(View&, bool)> setEnabled;
    std::function<bool(View&)> isPressed;
    // The horizontal scale expected while the touch is down; a released or disabled control is
    // back at 1.
    double pressedScale;
    bool haptic;
};

// Builds one table row for T, which needs a default constructor, onPressed, isEnabled and
// isPressed(). The closures cast the View back to T without a check, so a row's closures may only
// be given views from that same row's make.
template <class T>
Pressable pressable(std::string name, double scale, bool haptic) {
    return {name,
            [] { return std::make_shared<T>(); },
            [](View& v, std::function<void()> f) { static_cast<T&>(v).onPressed = std::move(f); },
            [](View& v, bool e) { static_cast<T&>(v).isEnabled = e; },
            [](View& v) { return static_cast<T&>(v).isPressed(); },
            scale,
            haptic};
}

// The touch begins at the first point, moves through the rest and ends at the last; a path of one
// point is pressed and released in place.
struct PressPath {
    std::string what;
    std::vector<double> outside;  // points beyond the right edge; NAN = the centre
    // Ends the touch with a cancel instead of a release.
    bool cancel;
    bool enabled;
    bool tapped;
};

TEST_F(KitControlsTest, PressableControlsShareTheHitAreaHysteresisAndGates) {
    // NAN stands for the centre because 0 is already a position: point() maps it to x = 200, the
    // right edge.
    const double c = NAN;
    // Leaving and coming back have different limits. A pressed control keeps its touch at 25 pt
    // outside but loses it at 35; once lost, 25 is not near enough to press it again, while 5 is.
    const std::vector<PressPath> paths{
        {"tap in place", {c}, false, true, true},
        {"25 pt outside still taps", {c, 25}, false, true, true},
        {"35 out then back to 25 does not", {c, 35, 25}, false, true, false},
        {"35 out then back to 5 presses again", {c, 35, 5}, false, true, true},
        {"cancel calls nothing", {c}, true, true, false},
        {"disabled calls nothing", {c}, false, false, false},
    };
    for (const auto& control : {pressable<ActionButton>("ActionButton", 0.97, true),
                                pressable<SelectableBlueButton>("SelectableBlueButton", 0.95, false),
                                pressable<HomeScreenIcon>("HomeScreenIcon", 0.97, true),
                                pressable<RecordingsButton>("RecordingsButton", 0.95, true)}) {
        for (const auto& path : paths) {
            SCOPED_TRACE(control.name + ": " + path.what);
            auto view = place(control.make(), {20, 200, 200, 50}, "pressable");
            int taps = 0;
            control.setOnPressed(*view, [&] { ++taps; });
            control.setEnabled(*view, path.enabled);
            // The log keeps growing over the whole table, so only the difference from this count
            // belongs to the current path.
            const auto hapticsBefore = UIEffectLog::records("haptic.impact").size();
            // Distances in the control's own coordinates, under its current (pressed) scale.
            auto point = [&](double out) {
                // Converted anew for each event because the scale changes with the press. At 0.97
                // a point 25 pt outside is 125 pt from the centre in the control's own coordinates
                // but 121.25 pt on screen; a fixed screen point would measure a different
                // distance.
                return view->convert(std::isnan(out) ? Point{100, 25} : Point{200 + out, 25}, nullptr);
            };
            TouchInjector::begin(point(path.outside.front()));
            ui.runUntilIdle();
            // A disabled control does not enter the pressed state at all, so it also keeps its
            // scale of 1.
            EXPECT_EQ(control.isPressed(*view), path.enabled);
            const double expectedScale = path.enabled ? control.pressedScale : 1;
            EXPECT_DOUBLE_EQ(view->transform().a, expectedScale);
            // Starts at 1 because the first point was already used to begin the touch.
            for (std::size_t i = 1; i < path.outside.size(); ++i) TouchInjector::move(point(path.outside[i]));
            if (path.cancel) TouchInjector::cancel();
            else TouchInjector::end(point(path.outside.back()));
            ui.settle();
            EXPECT_EQ(taps, path.tapped ? 1 : 0);
            EXPECT_FALSE(control.isPressed(*view));
            EXPECT_DOUBLE_EQ(view->transform().a, 1);
            // The haptic belongs to the press and not to the tap: a cancelled touch or one
            // released too far out still gives one, and only a disabled control gives none. Going
            // out to 35 and back to 5 presses again without a second haptic.
            const bool haptic = control.haptic && path.enabled;
            EXPECT_EQ(UIEffectLog::records("haptic.impact").size() - hapticsBefore, haptic ? 1u : 0u);
            // The next control is placed at the same frame, so this one must not stay there to
            // take its touches.
            view->removeFromSuperview();
        }
    }
}

TEST_F(KitControlsTest, PressedLookChangesAnimateOverATenthOfASecond) {
    auto button = place(std::make_shared<ActionButton>(), {20, 200, 200, 50}, "go");
    TouchInjector::begin({120, 225});
    ui.runUntilIdle();
    // 90 ms is still within the 0.1 s animation, so isPressed has to report the touch before the
    // look has finished changing.
    ui.advance(90ms);
    EXPECT_TRUE(button->isPressed());
    TouchInjector::end({120, 225});
    ui.settle();
    EXPECT_FALSE(button->isPressed());
}

TEST_F(KitControlsTest, ActionButtonLoadingIsIdempotentAndDoesNotBlockTaps) {
    auto button = place(std::make_shared<ActionButton>(), {20, 200, 200, 50}, "go");
    button->label->setText("Continue");
    int taps = 0;
    button->onPressed = [&] { ++taps; };
    button->setLoading(true);
    // The second call must not stack another rotation; the list of keys below has to hold exactly
    // one.
    button->setLoading(true);
    EXPECT_TRUE(button->label->isHidden());
    EXPECT_EQ(button->syncIndicator->imageView->layer().animationKeys(), std::vector<std::string>{"rotationAnimation"});
    // Loading hides the title but does not disable the button, so callers that must not start
    // twice have to guard against it themselves.
    ui.tap(byId("go"));
    EXPECT_EQ(taps, 1);
    // The title returns at once, while the spinner stays visible until its fade ends: still there
    // at 190 ms, hidden at 200 ms with its rotation removed.
    button->setLoading(false);
    EXPECT_FALSE(button->label->isHidden());
    ui.advance(190ms);
    EXPECT_FALSE(button->syncIndicator->isHidden()) << "the spinner fades for 0.2 s";
    ui.advance(10ms);
    EXPECT_TRUE(button->syncIndicator->isHidden());
    EXPECT_TRUE(button->syncIndicator->imageView->layer().animationKeys().empty());
    button->setLoading(false);  // not loading: nothing changes
    EXPECT_FALSE(button->label->isHidden());
}

TEST_F(KitControlsTest, ActionButtonReadsItsTitleAndEnabledStateForAccessibility) {
    auto button = place(std::make_shared<ActionButton>(), {20, 200, 200, 50}, "go");
    button->label->setText("Continue");
    // The button reports its visible title and ignores a label set from outside, so the two cannot
    // drift apart.
    button->setAccessibilityLabel(std::string("ignored"));
    EXPECT_EQ(button->accessibilityLabel(), "Continue");
    EXPECT_EQ(button->accessibilityTraits(), AccessibilityTrait::button);
    // The traits are worked out from the current isEnabled, which adds notEnabled to the button
    // trait.
    button->isEnabled = false;
    EXPECT_EQ(button->accessibilityTraits(), AccessibilityTrait::button | AccessibilityTrait::notEnabled);
}

TEST_F(KitControlsTest, SelectionTakesEffectOneMainTurnLaterInCallOrder) {
    auto option = place(std::make_shared<SelectableBlueButton>(), {20, 200, 200, 50}, "option");
    // The change is queued on the main thread, so code that reads isSelected right after select()
    // still sees the old value.
    option->select();
    EXPECT_FALSE(option->isSelected);
    ui.runUntilIdle();
    EXPECT_TRUE(option->isSelected);
    EXPECT_EQ(option->contentView->backgroundColor(), (Color{10.0 / 255, 132.0 / 255, 1, 1}));
    EXPECT_EQ(option->accessibilityTraits(), AccessibilityTrait::button | AccessibilityTrait::selected);
    // Both changes are queued while the option is selected and applied in order, selected to
    // deselected to selected, so the last call wins.
    option->deselect();
    option->select();
    ui.runUntilIdle();
    EXPECT_TRUE(option->isSelected);
    option->deselect();
    ui.runUntilIdle();
    EXPECT_FALSE(option->isSelected);
    EXPECT_EQ(option->contentView->backgroundColor(), Color::clear());
    EXPECT_EQ(option->contentView->layer().borderColor, Color::white().withAlphaComponent(0.3));
}

TEST_F(KitControlsTest, SocialButtonLongPressAfterThreeSecondsExcludesTheTap) {
    auto button = place(std::make_shared<SocialButton>(), {20, 200, 120, 30}, "social");
    int taps = 0, longPresses = 0;
    button->onPressed = [&] { ++taps; };
    button->onLongPress = [&] { ++longPresses; };
    // The centre of the button: 20 + 120 / 2 and 200 + 30 / 2.
    TouchInjector::begin({80, 215});
    ui.runUntilIdle();
    EXPECT_DOUBLE_EQ(button->alpha(), 0.5);
    // Stops 10 ms before the 3 s limit, so the next step lands right on it.
    ui.advance(2990ms);
    EXPECT_EQ(longPresses, 0);
    ui.advance(10ms);
    EXPECT_EQ(longPresses, 1);
    // The dimming ends when the long press fires, although the finger is still down.
    EXPECT_DOUBLE_EQ(button->alpha(), 1);
    TouchInjector::end({80, 215});
    ui.settle();
    // The release after a long press does not count as a tap. isLongPressing is cleared with it;
    // if it stayed set, the tap below could be lost too.
    EXPECT_EQ(taps, 0);
    EXPECT_FALSE(button->isLongPressing);
    ui.tap(byId("social"));
    EXPECT_EQ(taps, 1);

    button->onLongPress = nullptr;  // never arms a long press
    TouchInjector::begin({80, 215});
    // Held far beyond 3 s with no long-press closure set, the touch stays an ordinary press and
    // its release counts as the second tap.
    ui.advance(10s);
    TouchInjector::end({80, 215});
    ui.settle();
    EXPECT_EQ(longPresses, 1);
    EXPECT_EQ(taps, 2);
}

TEST_F(KitControlsTest, SocialButtonFitsImageGapAndTextIntoTheGivenWidth) {
    auto button = place(std::make_shared<SocialButton>(), {20, 200, 300, 30}, "social");
    button->label->setText("Instagram");  // body 17 pt: 76.5 pt wide
    // In 300 pt the 76.5-pt text has room for the image and the 5-pt gap.
    button->updateLayout(true, 300);
    EXPECT_FALSE(button->imageView->isHidden());
    EXPECT_DOUBLE_EQ(button->constraintLabelLeading->constant(), 5);
    // 60 pt is less than the text alone, so the image is given up first and the label is then
    // squeezed to the full 60 pt.
    button->updateLayout(true, 60);
    EXPECT_TRUE(button->imageView->isHidden());
    EXPECT_DOUBLE_EQ(button->constraintLabelWidth->constant(), 60);
    EXPECT_LE(button->frame().width(), 60);
    // The image is switched off here although there is room for it. The gap goes to 0 with it, or
    // the text would start 5 pt in.
    button->updateLayout(false, 300);
    EXPECT_TRUE(button->imageView->isHidden());
    EXPECT_DOUBLE_EQ(button->constraintLabelLeading->constant(), 0);
}

TEST_F(KitControlsTest, DisclosureButtonReportsATouchThatEndsAnywhere) {
    auto row = place(std::make_shared<DisclosureButton>("Learn more", Color::systemBlue()), {20, 200, 300, 44}, "row");
    int taps = 0;
    row->onPressed = [&] { ++taps; };
    EXPECT_EQ(ui.text(byText("Learn more")), "Learn more");
    // The row covers y 200 to 244 and the touch ends at 600. It still counts, unlike on the
    // pressable controls above, which drop a touch that strays too far.
    TouchInjector::begin({100, 222});
    TouchInjector::end({100, 600});
    ui.settle();
    EXPECT_EQ(taps, 1);
}

TEST_F(KitControlsTest, FadeButtonDimsWhenDisabledAndFadesWhenHighlighted) {
    auto button = place(std::make_shared<FadeButton>(), {20, 200, 200, 44}, "fade");
    button->setTitle(std::string("Skip"));
    button->setEnabled(false);
    EXPECT_DOUBLE_EQ(button->alpha(), 0.5);
    EXPECT_DOUBLE_EQ(button->titleLabel().alpha(), 0.5);
    button->setEnabled(true);
    button->setHighlighted(true);
    // Read without advancing the clock: the final alpha is set at once, even where the change is
    // shown as a fade.
    EXPECT_DOUBLE_EQ(button->alpha(), 0.7);
    button->setHighlighted(false);
    EXPECT_DOUBLE_EQ(button->alpha(), 1);
}

TEST_F(KitControlsTest, SyncIndicatorStartsOnceHiddenUntilStartedAndStopsWithAFade) {
    auto spinner = place(std::make_shared<SyncIndicatorView>(), {20, 200, 24, 24}, "sync");
    EXPECT_TRUE(spinner->isHidden());
    // The driver does not find a hidden view, so a spinner that was not started does not exist for
    // a test that looks it up.
    EXPECT_FALSE(ui.exists(byId("sync")));
    spinner->startAnimating();
    spinner->startAnimating();
    auto rotation = std::dynamic_pointer_cast<const BasicAnimation>(spinner->imageView->layer().animation("rotationAnimation"));
    ASSERT_TRUE(rotation);
    EXPECT_DOUBLE_EQ(rotation->duration, 2);
    // One full turn in 2 s.
    EXPECT_DOUBLE_EQ(std::get<double>(rotation->toValue), 2 * std::numbers::pi);
    spinner->setTintColor(Color::systemRed());
    EXPECT_EQ(spinner->imageView->tintColor(), Color::systemRed());
    spinner->stopAnimating();
    // The flag drops at once, while the view is hidden only when the fade has finished.
    EXPECT_FALSE(spinner->isAnimating);
    ui.settle();
    EXPECT_TRUE(spinner->isHidden());
    // Stopping must leave the spinner ready to start again, with the rotation put back on the
    // image.
    spinner->startAnimating();
    EXPECT_TRUE(spinner->imageView->layer().animation("rotationAnimation"));
}

TEST_F(KitControlsTest, LoadingIndicatorTurnsSevenTenthsPerCycleAndRestsWhenStopped) {
    auto spinner = place(std::make_shared<LoadingIndicator>(Rect{0, 0, 40, 40}), {20, 200, 40, 40}, "loading");
    spinner->setAnimating(true);
    // A second start must not begin a second chain of cycles, or the turns measured below would
    // come out too large.
    spinner->setAnimating(true);
    EXPECT_TRUE(spinner->layer().animation("rotation"));
    auto stroke = std::dynamic_pointer_cast<const AnimationGroup>(spinner->circleShapeLayer->animation("stroke"));
    ASSERT_TRUE(stroke);
    EXPECT_NEAR(stroke->duration, 1.3, 1e-9);
    // Reads the angle back from the layer's matrix. atan2 returns values from -pi to pi, so the
    // expected angles are folded into that range with remainder: 0.7 turns are 252 degrees and
    // read as -108.
    const auto turn = [&] {
        const auto t = spinner->circleShapeLayer->affineTransform();
        return std::atan2(t.b, t.a);
    };
    ui.advance(1300ms);
    EXPECT_NEAR(turn(), std::remainder(0.7 * 2 * std::numbers::pi, 2 * std::numbers::pi), 1e-9);
    // The turns add up over the cycles: 1.4 turns are 504 degrees, which read as 144.
    ui.advance(1300ms);
    EXPECT_NEAR(turn(), std::remainder(1.4 * 2 * std::numbers::pi, 2 * std::numbers::pi), 1e-9);
    // Stopping clears both layers and returns the arc to angle 0 with only 5% of the circle drawn.
    spinner->setAnimating(false);
    EXPECT_TRUE(spinner->layer().animationKeys().empty());
    EXPECT_TRUE(spinner->circleShapeLayer->animationKeys().empty());
    EXPECT_NEAR(turn(), 0, 1e-12);
    EXPECT_DOUBLE_EQ(spinner->circleShapeLayer->strokeEnd, 0.05);
    // Nearly four cycle lengths; a cycle still queued after the stop would have put its stroke
    // animation back by now.
    ui.advance(5s);
    EXPECT_TRUE(spinner->circleShapeLayer->animationKeys().empty()) << "the stroke cycle ended";
}

TEST_F(KitControlsTest, ProgressCircleShowsTheSpinnerThenFillsWithProgress) {
    auto circle = place(std::make_shared<ProgressCircle>(Rect{0, 0, 32, 32}), {20, 200, 32, 32}, "progress");
    circle->setTintColor(Color::systemBlue());
    bool done = false;
    // The first flag shows or hides the spinner and the second asks for animation. Without it the
    // completion runs before the call returns.
    circle->showSyncIndicator(true, false, [&] { done = true; });
    EXPECT_TRUE(done) << "without animation the completion runs at once";
    EXPECT_FALSE(circle->syncIndicator->isHidden());
    EXPECT_TRUE(circle->imageViewCircle->isHidden());
    // With no progress the fill is hidden altogether, so no sliver is drawn at 0.
    circle->setProgress(0, 0);
    EXPECT_TRUE(circle->shapeProgress->isHidden());
    done = false;
    // With animation the completion waits 0.25 s: not yet at 240 ms, done at 250 ms.
    circle->showSyncIndicator(false, true, [&] { done = true; });
    ui.advance(240ms);
    EXPECT_FALSE(done);
    ui.advance(10ms);
    EXPECT_TRUE(done);
    circle->setProgress(0.3, 0.2);
    // Called before any time passes, the second fill starts from 0.3, the target of the first, and
    // not from what is on screen at that moment.
    circle->setProgress(0.6, 0.2);
    auto fill = std::dynamic_pointer_cast<const BasicAnimation>(circle->shapeProgress->animation("strokeEnd"));
    ASSERT_TRUE(fill);
    EXPECT_DOUBLE_EQ(std::get<double>(fill->fromValue), 0.3);
    EXPECT_DOUBLE_EQ(std::get<double>(fill->toValue), 0.6);
    EXPECT_FALSE(circle->shapeProgress->isHidden());
    // The stroke is a quarter of the ring image's width, so it scales with the control.
    EXPECT_DOUBLE_EQ(circle->shapeProgress->lineWidth, circle->imageViewCircle->bounds().width() * 0.25);
    EXPECT_EQ(circle->shapeProgress->strokeColor, Color::systemBlue());
}

TEST_F(KitControlsTest, AnimatedLogoRunsOneCycleEvery18Seconds) {
    auto logo = place(std::make_shared<AnimatedLogo>(Rect{0, 0, 120, 120}), {100, 200, 120, 120}, "logo");
    logo->startAnimating();
    logo->startAnimating();
    // Counts cycles by the animations of exactly 0.7 s in the log, one of which marks each cycle.
    // The log may hold earlier records, so the checks compare with a starting count.
    const auto bursts = [&] {
        const auto records = AnimationLog::records();
        return std::count_if(records.begin(), records.end(), [](const auto& r) { return r.duration == 0.7; });
    };
    const auto start = bursts();
    // The checks fall at 0.5, 2.3 and 4.1 s, well away from the start of a cycle. A second chain
    // set off by the repeated start would show 2 bursts at the first check.
    ui.advance(500ms);
    EXPECT_EQ(bursts() - start, 1) << "one cycle only";
    EXPECT_DOUBLE_EQ(logo->blur->alpha(), 0);
    ui.advance(1800ms);
    EXPECT_EQ(bursts() - start, 2);
    ui.advance(1800ms);
    EXPECT_EQ(bursts() - start, 3);
}

TEST_F(KitControlsTest, PulsingViewPulsesOnlyAfterLayoutAndReportsTaps) {
    auto pulse = std::make_shared<PulsingView>();
    pulse->setFrame({100, 300, 60, 60});
    pulse->scale = 2;
    // Before the first layout there is no layer to animate. The call leaves isAnimating false, so
    // a later one is not turned away as a repeat.
    pulse->startPulsing();
    EXPECT_FALSE(pulse->isAnimating) << "no layer before the first layout";
    screen->view()->addSubview(pulse);
    // Layout creates the pulsating layer; startPulsing has an effect only from here on.
    pulse->layoutIfNeeded();
    ASSERT_TRUE(pulse->pulsatingLayer);
    pulse->startPulsing();
    auto animation = std::dynamic_pointer_cast<const BasicAnimation>(pulse->pulsatingLayer->animation("pulsing"));
    ASSERT_TRUE(animation);
    // The pulse grows to the view's scale, set to 2 above, and returns by reversing.
    EXPECT_DOUBLE_EQ(std::get<double>(animation->toValue), 2);
    EXPECT_TRUE(animation->autoreverses);
    EXPECT_FLOAT_EQ(pulse->pulsatingLayer->opacity(), 0.75f);
    int taps = 0;
    pulse->onTap = [&] { ++taps; };
    ui.tapAt({130, 330});  // the covering button in the superview
    EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace quorvo::ui::test
