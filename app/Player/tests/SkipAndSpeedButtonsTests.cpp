// The skip and speed buttons through touches: the stored seconds per
// direction with their clamping, the long-press choice shared by every
// button of a direction, the hit-area hysteresis and the disabled look;
// the speed cycle with its titles.
#include <gmock/gmock.h>

#include "PlayerTestSupport.hpp"
#include "QuorvoPlayer/SkipButton.hpp"
#include "QuorvoPlayer/SpeedButton.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/TouchInjector.hpp"
#include "platform/uikit/UIEffectLog.hpp"

namespace quorvo::player::test {
namespace {

using namespace platform::ui;

class SkipButtonTest : public PlayerTest {
protected:
    // Write the stored seconds to `defaults` before calling this: a button already on screen keeps
    // its value when the stored one changes, until `restoreValue()` is called.
    std::shared_ptr<SkipButton> button(bool forward, const std::string& id = "skip") {
        auto b = place(std::make_shared<SkipButton>(), {100, 300, 44, 44}, id);
        b->setForward(forward);
        return b;
    }
    std::shared_ptr<platform::UserDefaults> defaults = platform::UserDefaults::standard();
};

TEST_F(SkipButtonTest, TheSecondsSitUnderTheArrowWholeAndApart) {
    for (const bool forward : {false, true}) {
        for (const std::int64_t seconds : {1, 15, 60}) {
            SCOPED_TRACE(std::to_string(forward) + " " + std::to_string(seconds));
            auto b = button(forward);
            b->setValue(seconds);
            b->layoutIfNeeded();
            ASSERT_TRUE(b->imageView->image() && b->imageView->image()->bitmap());
            // Both frames are converted into the button's own coordinates, since the arrow and the
            // number can be compared only in one shared space.
            const Rect arrow = b->imageView->convert(b->imageView->bounds(), b.get());
            const Rect number = b->label->convert(b->label->bounds(), b.get());
            EXPECT_LE(arrow.maxY(), number.minY());
            // The union equals the bounds only if neither frame sticks out of the button on any
            // side.
            EXPECT_EQ(b->bounds().unionWith(arrow).unionWith(number), b->bounds());
            // One visible line holding all the digits shows that the number is neither wrapped nor
            // cut short, 60 included.
            EXPECT_EQ(b->label->visibleLines(), std::vector<std::string>{std::to_string(seconds)});
            std::string findings;
            for (const auto& finding : ui.audit()) findings += finding.description() + "\n";
            EXPECT_EQ(findings, "");
            // Each pass places its button at the same frame with the same identifier, so one left
            // behind would overlap the next and show up in its audit.
            b->removeFromSuperview();
        }
    }
}

TEST_F(SkipButtonTest, StoredSecondsAreClampedToOneToSixtyAndWrittenBack) {
    struct Case {
        const char* what;
        std::optional<platform::PropertyList> stored;
        std::int64_t shown;
    };
    // Values below the range, and text, fall back to the default 15 rather than to the lower bound
    // 1; even the text "30" gives 15. Only numbers above the range are clamped, so 61 and 90 both
    // become 60.
    const std::vector<Case> cases{{"nothing stored", std::nullopt, 15}, {"zero", platform::PropertyList(0), 15},
                                  {"negative", platform::PropertyList(-5), 15}, {"text", platform::PropertyList("30"), 15},
                                  {"a choice", platform::PropertyList(45), 45}, {"one", platform::PropertyList(1), 1},
                                  {"61", platform::PropertyList(61), 60}, {"90", platform::PropertyList(90), 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        defaults->set(c.stored, SkipButton::backValueKey);
        auto back = button(false);
        EXPECT_EQ(back->value(), c.shown);
        EXPECT_EQ(back->label->text(), std::to_string(c.shown));
        // Creating the button corrects the store as well as the display: with nothing stored, 15
        // is now written under the key.
        EXPECT_EQ(defaults->integer(SkipButton::backValueKey), c.shown);
        back->removeFromSuperview();
    }
    // Each direction keeps its own seconds.
    defaults->set(platform::PropertyList(5), SkipButton::forwardValueKey);
    EXPECT_EQ(button(true)->value(), 5);
    // This 60 is left over from the last case, where 90 was written back as 60; reordering the
    // cases changes the expected number.
    EXPECT_EQ(button(false)->value(), 60);
}

TEST_F(SkipButtonTest, ALongPressChoiceReachesEveryButtonOfThatDirection) {
    auto forward = button(true, "forward");
    auto other = place(std::make_shared<SkipButton>(), {200, 300, 44, 44}, "other");
    other->setForward(true);
    auto back = place(std::make_shared<SkipButton>(), {10, 300, 44, 44}, "back");
    back->setForward(false);
    int changes = 0;
    forward->onValueChanged = [&] { ++changes; };
    ui.longPress(byId("forward"));
    ASSERT_NE(ui.visibleAlert(), nullptr);
    // The touch that opened the alert must not leave the button looking held down.
    EXPECT_FALSE(forward->isPressed());
    EXPECT_EQ(UIEffectLog::records("haptic.impact").back().field("style"), "heavy");
    ui.alertAction("45");
    ui.settle();
    EXPECT_EQ(forward->value(), 45);
    EXPECT_EQ(changes, 1);
    // The choice is stored but not pushed to other buttons: `other` shows the default until it
    // reads the store again. `back` reads its own key, so it stays at 15 even after restoring.
    EXPECT_EQ(other->value(), 15);
    other->restoreValue();
    back->restoreValue();
    EXPECT_EQ(other->value(), 45);
    EXPECT_EQ(back->value(), 15);
}

TEST_F(SkipButtonTest, TouchesTapWithinThirtyPointsWhilePressedAndTenOnceReleased) {
    struct Path {
        const char* what;
        std::vector<double> outside;  // points right of the right edge; NAN = centre
        bool enabled;
        bool tapped;
    };
    const double c = NAN;
    // Leaving the 30-point margin cancels the press, and getting it back takes a return to within
    // 10 points. After 35 out, ending at 25 is inside the outer margin but beyond the inner one,
    // so no tap; ending at 8 presses again and taps.
    const std::vector<Path> paths{{"in place", {c}, true, true},
                                  {"20 out while pressed", {c, 20}, true, true},
                                  {"35 out then ends at 25", {c, 35, 25}, true, false},
                                  {"35 out then ends at 8", {c, 35, 8}, true, true},
                                  {"disabled", {c}, false, false}};
    for (const auto& path : paths) {
        SCOPED_TRACE(path.what);
        auto skip = button(true);
        skip->isEnabled = path.enabled;
        // `isEnabled` is a plain field, so the look follows only after this call.
        skip->updateEnabledAppearance();
        int taps = 0;
        skip->onPressed = [&] { ++taps; };
        // NaN equals nothing, itself included, hence `isnan`. Other offsets count from the right
        // edge at x = 44, so 20 becomes x = 64, then converted out of the button's space for the
        // injector.
        auto point = [&](double out) { return skip->convert(std::isnan(out) ? Point{22, 22} : Point{44 + out, 22}, nullptr); };
        TouchInjector::begin(point(path.outside.front()));
        ui.runUntilIdle();
        EXPECT_DOUBLE_EQ(skip->alpha(), path.enabled ? 0.5 : 1.0);
        // The first point was used by `begin`, so moves start at index 1; a path with one point
        // goes straight to `end`.
        for (std::size_t i = 1; i < path.outside.size(); ++i) TouchInjector::move(point(path.outside[i]));
        TouchInjector::end(point(path.outside.back()));
        ui.runUntilIdle();
        EXPECT_EQ(taps, path.tapped ? 1 : 0);
        EXPECT_DOUBLE_EQ(skip->alpha(), 1.0);
        // Pressing dims the whole button to 0.5, while disabling dims the label and image to 0.3
        // and leaves the button's own alpha at 1. The two must stay separate for both checks to
        // hold.
        EXPECT_DOUBLE_EQ(skip->label->alpha(), path.enabled ? 1.0 : 0.3);
        EXPECT_DOUBLE_EQ(skip->imageView->alpha(), path.enabled ? 1.0 : 0.3);
        skip->removeFromSuperview();
    }
}

TEST_F(PlayerTest, TheSpeedButtonCyclesOneAndAHalfTwoOneWithItsTitles) {
    auto speed = place(std::make_shared<SpeedButton>(), {20, 300, 60, 40}, "speed");
    std::vector<double> rates;
    std::vector<std::string> titles;
    // The title is read inside the callback, so the button has to update its title before it
    // reports the new rate.
    speed->onValueChanged = [&](double rate) {
        rates.push_back(rate);
        titles.push_back(speed->button().title(ControlStates::normal).value_or(""));
    };
    EXPECT_EQ(speed->button().title(ControlStates::normal), "1x");
    // The title is looked up again for each tap because the previous tap changed it. Five taps
    // pass the wrap from 2 back to 1 and go on into a second round.
    for (int i = 0; i < 5; ++i) ui.tap(byText(speed->title()));
    EXPECT_EQ(rates, (std::vector<double>{1.5, 2, 1, 1.5, 2}));
    EXPECT_EQ(titles, (std::vector<std::string>{"1.5x", "2x", "1x", "1.5x", "2x"}));
    // 1.25 is not a step of the cycle; the next press goes to 1 instead of the nearest higher
    // step, 1.5.
    speed->setValue(1.25);
    speed->button().sendActions(ControlEvent::touchUpInside);
    EXPECT_EQ(speed->value(), 1.0);

    speed->setTintColor(Color::systemRed());
    // While disabled, the title takes `disabledTintColor` in spite of the red tint set above;
    // enabling again must bring the red back without setting it anew.
    speed->isEnabled = false;
    speed->updateAppearance();
    EXPECT_FALSE(speed->button().isEnabled());
    EXPECT_EQ(speed->button().titleColor(ControlStates::disabled), speed->disabledTintColor);
    speed->isEnabled = true;
    speed->updateAppearance();
    EXPECT_EQ(speed->button().titleColor(ControlStates::normal), Color::systemRed());
}

}  // namespace
}  // namespace quorvo::player::test
