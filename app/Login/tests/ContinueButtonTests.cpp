// The round continue button under real touches: the press follows the
// finger with a 30-point tolerance while pressed and 10 while not, the
// enabled flag and the loading state gate it, and loading takes effect on
// the next turn of the main queue.
#include <gtest/gtest.h>

#include "QuorvoLogin/RoundedContinueButton.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

using namespace quorvo::login;
using platform::ui::test::byId;
namespace ui = platform::ui;

namespace {

// Shows a 56-point button in a window and counts its onPressed calls. A fresh fixture per test
// means no press or flag carries over from one test to another.
class ContinueButtonTest : public ui::test::ScreenTest {
protected:
    void SetUp() override {
        button = RoundedContinueButton::make({100, 300, 56, 56});
        button->setAccessibilityIdentifier("continue");
        button->onPressed = [this] { ++presses; };
        screen->view()->addSubview(button);
        window = show(screen);
    }
    // The horizontal factor of the transform: 1 at rest and smaller while pressed.
    double scale() const { return button->transform().a; }

    std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<RoundedContinueButton> button;
    int presses = 0;
};

TEST_F(ContinueButtonTest, TheFingerKeepsThePressWithinThirtyPointsAndRegainsItWithinTen) {
    // Offsets from the centre; the right edge is 28 points away.
    struct Case {
        const char* what;
        std::vector<ui::Point> path;
        int presses;
    };
    // Subtract 28 from an offset to get the distance outside. 48 is 20 outside, within the 30
    // allowed while pressed, so lifting there fires. 68 is 40 outside and releases the button;
    // from there 33, only 5 outside, regains the press, but 43 is 15 outside and does not.
    const Case cases[] = {
        {"lifted 20 points outside", {{48, 0}}, 1},
        {"lifted 40 points outside", {{68, 0}}, 0},
        {"out 40, back to 5 outside", {{68, 0}, {33, 0}}, 1},
        {"out 40, back to 15 outside", {{68, 0}, {43, 0}}, 0},
        {"a tap in the middle", {{0, 0}}, 1},
    };
    for (const auto& c : cases) {
        // The cases share one button, so the count starts again for each.
        presses = 0;
        ui.drag(byId("continue"), c.path);
        ui.settle();
        EXPECT_EQ(presses, c.presses) << c.what;
        EXPECT_EQ(scale(), 1.0) << c.what << ": the press ends with the touch";
        EXPECT_FALSE(button->isPressed) << c.what;
    }
}

TEST_F(ContinueButtonTest, ADisabledOrLoadingButtonNeitherPressesNorFires) {
    button->isEnabled = false;
    ui.tap(byId("continue"));
    EXPECT_EQ(presses, 0);
    // Enabled again so that in the next part loading alone is what blocks the tap.
    button->isEnabled = true;

    button->setLoading(true);
    EXPECT_TRUE(button->isEnabled) << "loading takes effect on the next turn of the main queue";
    EXPECT_EQ(button->arrowImageView.lock()->alpha(), 0) << "the arrow fades at once";
    // Lets the block queued by setLoading() run, which disables the button and shows the spinner.
    ui.runUntilIdle();
    EXPECT_FALSE(button->isEnabled);
    EXPECT_TRUE(ui.exists(byId("RoundedContinueButtonSpinner")));
    ui.tap(byId("continue"));
    EXPECT_EQ(presses, 0);

    button->setLoading(false);
    ui.settle();
    // The spinner is only hidden, not removed from the tree, so this lookup doesn't count hidden
    // views.
    EXPECT_FALSE(ui.exists(byId("RoundedContinueButtonSpinner")));
    ui.tap(byId("continue"));
    EXPECT_EQ(presses, 1);
}

TEST_F(ContinueButtonTest, APressTwiceScalesOnceAndTheCornersMakeACircle) {
    button->setPressed(true);
    // The second call finds isPressed set and changes nothing, so the scale is 0.95 and not 0.95
    // times 0.95.
    button->setPressed(true);
    EXPECT_DOUBLE_EQ(scale(), 0.95);
    button->setPressed(false);
    EXPECT_DOUBLE_EQ(scale(), 1.0);
    // Half of the 56-point width.
    EXPECT_EQ(button->contentView.lock()->layer().cornerRadius(), 28);
    button->isSelected = true;
    EXPECT_EQ(button->accessibilityTraits(), ui::AccessibilityTrait::button | ui::AccessibilityTrait::selected);
}

}  // namespace
