// The record screens' controls through touches and time: the record
// button's press tolerance and glow, the recordings button's memo states,
// the merge reminder's card, and the how-to cell of automatic recording.
#include <gtest/gtest.h>

#include "QuorvoRecord/AutomaticRecordingInfoTableViewCell.hpp"
#include "QuorvoRecord/MergeReminderViewController.hpp"
#include "QuorvoRecord/RecordButton.hpp"
#include "platform/app/Application.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/uikit/Animation.hpp"
#include "platform/uikit/BezierPath.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

using namespace quorvo::record;
using namespace std::chrono_literals;
using platform::ui::test::byId;
namespace ui = platform::ui;

namespace {

class RecordControlsTest : public ui::test::ScreenTest {
protected:
    /// A screen holding `view` at `frame`.
    std::shared_ptr<ui::Window> hold(std::shared_ptr<ui::View> view, ui::Rect frame) {
        auto screen = std::make_shared<ui::ViewController>();
        screen->view()->addSubview(view);
        view->setFrame(frame);
        return show(screen);
    }
};

// The frame is 160 points wide, so the drag offsets, counted from the centre, reach the edge at
// 80: an offset of 100 lies 20 points outside and 115 lies 35 outside.
TEST_F(RecordControlsTest, TheRecordButtonTapsWithin30PointsWhilePressedAnd10AfterRelease) {
    auto button = std::make_shared<RecordButton>();
    button->setAccessibilityIdentifier("record");
    int taps = 0;
    button->onPressed = [&] { ++taps; };
    auto window = hold(button, {100, 200, 160, 160});
    // From the centre: 80 points to the edge.
    ui.drag(byId("record"), {{80 + 20, 0}});
    ui.settle();
    EXPECT_EQ(taps, 1) << "lifted 20 points outside while pressed";
    // The first move, 35 points out, passes the 30-point tolerance and ends the press. From then
    // on the narrower 10 points apply, so coming back to 20 does not press again and the count
    // stays at 1.
    ui.drag(byId("record"), {{80 + 35, 0}, {80 + 20, 0}});
    ui.settle();
    EXPECT_EQ(taps, 1) << "released beyond 30 points; back at 20 is outside the released 10";
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(button->accessibilityLabel(), "accessibility.record_label");
}

TEST_F(RecordControlsTest, TheGlowFollowsTheBoundsAndRestartsWhenTheAppIsActiveAgain) {
    auto button = std::make_shared<RecordButton>();
    auto window = hold(button, {0, 0, 100, 100});
    EXPECT_TRUE(button->shapeGlow->isHidden());
    button->setGlowing(true);
    // The cast matters: the key path, end values and autoreverse checked below belong to a basic
    // animation, and a null result stops the test before it is dereferenced.
    auto pulse = std::dynamic_pointer_cast<const ui::BasicAnimation>(button->shapeGlow->animation("glow"));
    ASSERT_TRUE(pulse);
    EXPECT_EQ(pulse->keyPath, "opacity");
    EXPECT_EQ(std::get<double>(pulse->fromValue), 0.3);
    EXPECT_EQ(std::get<double>(pulse->toValue), 0.7);
    EXPECT_EQ(pulse->duration, 0.8);
    EXPECT_TRUE(pulse->autoreverses);
    EXPECT_EQ(pulse->repeatCount, ui::Animation::infinity);
    // The glow's outline is the button's bounds grown by 12 points on every side: the origin moves
    // to -12 and 100 becomes 100 + 2 * 12 = 124.
    EXPECT_EQ(button->shapeGlow->path->bounds(), (ui::Rect{-12, -12, 124, 124}));

    button->setFrame({0, 0, 200, 150});
    // The path is rebuilt during layout, so the pass is forced here before reading it; 200 by 150
    // gives 224 by 174.
    button->layoutIfNeeded();
    EXPECT_EQ(button->shapeGlow->path->bounds(), (ui::Rect{-12, -12, 224, 174}));

    // Only the animation is taken away while glowing stays switched on, which is the state the
    // button must recover from when the app becomes active.
    button->shapeGlow->removeAnimation("glow");  // the system drops animations in the background
    platform::NotificationCenter::defaultCenter()->post(std::string(platform::app::didBecomeActiveNotification));
    EXPECT_TRUE(button->shapeGlow->animation("glow"));

    button->setGlowing(false);
    EXPECT_TRUE(button->shapeGlow->isHidden());
    EXPECT_FALSE(button->shapeGlow->animation("glow"));
    // With glowing off, the same notification must leave the layer alone: the restart depends on
    // the glow being on, not on the notification alone.
    platform::NotificationCenter::defaultCenter()->post(std::string(platform::app::didBecomeActiveNotification));
    EXPECT_FALSE(button->shapeGlow->animation("glow"));
}

TEST_F(RecordControlsTest, TheRecordingsButtonDimsWhileRecordingAndFlashesSaved) {
    auto view = std::make_shared<RecordingsButtonView>();
    auto window = hold(view, {20, 600, 300, 60});
    auto button = view->button.lock();
    // The title has to be there before the first state arrives, because the button ignores states
    // while it has none; it is also the text restored after the flash.
    button->setTitle("label.recordings");
    view->onState.onNext(VoiceRecordingState::started);
    ui.settle();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->alpha(), 0.5);
    view->onState.onNext(VoiceRecordingState::saved);
    // The 199 ms and the 1 ms after it bracket the switch to the saved title, which comes exactly
    // 200 ms after the state.
    ui.advance(199ms);
    EXPECT_EQ(button->currentTitle(), "label.recordings");
    ui.advance(1ms);
    EXPECT_EQ(button->currentTitle(), "label.saved");
    EXPECT_EQ(button->backgroundColor(), (ui::Color{81.0 / 255, 176.0 / 255, 51.0 / 255, 1}));
    EXPECT_FALSE(button->isEnabled());
    // This lands 1700 ms after the saved state: 200 ms of delay plus 1500 ms of flash. The button
    // is then enabled under its old title, with an alpha of 0.9 and not the 1 of an untouched
    // button.
    ui.advance(1500ms);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->currentTitle(), "label.recordings");
    EXPECT_EQ(button->alpha(), 0.9);
    EXPECT_EQ(view->arrowImageView.lock()->alpha(), 0.5);
}

TEST_F(RecordControlsTest, TheRecordingsButtonIgnoresStatesWhileItHasNoTitle) {
    auto view = std::make_shared<RecordingsButtonView>();
    auto window = hold(view, {20, 600, 300, 60});
    view->onState.onNext(VoiceRecordingState::started);
    view->onState.onNext(VoiceRecordingState::saved);
    // Two seconds outlast the 1.7 seconds of a whole saved flash, so a delayed change of title or
    // alpha would have shown by now.
    ui.advance(2s);
    auto button = view->button.lock();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->alpha(), 1);
    EXPECT_FALSE(button->currentTitle());
}

// Presents the merge reminder over a plain base controller, so that whether it is still up can be
// read from the base's presented controller.
class MergeReminderTest : public ui::test::ScreenTest {
protected:
    void present(bool withContinue) {
        window = show(base);
        reminder = MergeReminderViewController::instantiate();
        reminder->modalPresentationStyle = ui::ModalPresentationStyle::overFullScreen;
        // Without this the callback stays unset, which is the case of a reminder that has nothing
        // to continue to.
        if (withContinue) {
            reminder->onContinue = [this] {
                ++continues;
                // Sampled inside the callback, since only there can the order be seen: continuing
                // comes first, dismissal later.
                stillPresentedAtContinue = base->presentedViewController() != nullptr;
            };
        }
        base->present(reminder, false);
        ui.settle();
    }
    std::shared_ptr<ui::ViewController> base = std::make_shared<ui::ViewController>();
    std::shared_ptr<MergeReminderViewController> reminder;
    std::shared_ptr<ui::Window> window;
    int continues = 0;
    bool stillPresentedAtContinue = false;
};

TEST_F(MergeReminderTest, ATapContinuesAtOnceAndThePopupClosesAfterItsAnimation) {
    present(true);
    EXPECT_EQ(ui.text(byId("MergeReminderMergeCalls")), "label.merge_calls");
    ui.tap(byId("MergeReminderPopup"));
    // Checked before the test moves the clock on, so the continue cannot be waiting for the
    // closing animation.
    EXPECT_EQ(continues, 1);
    EXPECT_TRUE(stillPresentedAtContinue);
    ui.advance(399ms);
    EXPECT_NE(base->presentedViewController(), nullptr) << "still shrinking";
    ui.settle();
    EXPECT_EQ(base->presentedViewController(), nullptr);
}

TEST_F(MergeReminderTest, ATouchReleasedOutsideTheCardOnlyUndoesThePress) {
    present(true);
    // The touch goes down on the card and lifts 400 points lower, outside it, so the press must be
    // undone without continuing or closing.
    ui.drag(byId("MergeReminderPopup"), {{0, 0}, {0, 400}});
    ui.settle();
    EXPECT_EQ(continues, 0);
    EXPECT_FALSE(reminder->isPressed);
    EXPECT_NE(base->presentedViewController(), nullptr);
}

TEST_F(MergeReminderTest, WithoutAContinueATapOnlyCloses) {
    present(false);
    // The tap has to cope with the unset callback and still run through to the dismissal.
    ui.tap(byId("MergeReminderPopup"));
    ui.settle();
    EXPECT_EQ(base->presentedViewController(), nullptr);
}

// The card is drawn under its texts, centred on the screen, and reads (its
// continue bar's green is the design).
TEST_F(MergeReminderTest, TheCardIsDrawnUnderItsTextsAndReads) {
    // Set before the reminder is created, so that whatever it looks up in the main bundle while
    // loading comes from the app's own resources.
    platform::Bundle::setMainBundlePath(QUORVO_APP_RESOURCES);
    present(true);
    auto& card = ui.element(byId("MergeReminderPopup"));
    // An assertion and not an expectation, because the next line dereferences the optional colour.
    ASSERT_TRUE(card.backgroundColor());
    EXPECT_EQ(card.backgroundColor()->alpha, 1);
    // Converting to a null view gives window coordinates, which are compared with the screen's
    // middle to within half a point.
    EXPECT_NEAR(card.convert(card.bounds(), nullptr).midX(), ui::Screen::bounds().midX(), 0.5);
    for (const auto& finding : ui.audit()) {
        // Findings are reported one by one without stopping, so a single run lists them all; those
        // on the continue bar are let through by identifier.
        if (finding.identifier != "MergeReminderContinue") ADD_FAILURE() << finding.description();
    }
}

TEST(AutomaticRecordingInfoCell, ShowsItsStepByModelAndType) {
    // This test has no screen fixture, so it makes its own world, and does so before the cell.
    platform::test::World world;
    AutomaticRecordingInfoTableViewCell cell;
    EXPECT_EQ(cell.reuseIdentifier(), "AutomaticRecordingInfoTableViewCell");
    // The second image name is only whitespace, not empty, and must still count as blank. The
    // final false says that further steps follow, so the arrow shows.
    cell.setModel(RecordingInfo{"Call the line", "phoneIcon", " \n", false});
    cell.setType(SelectedInfoType::automatic);
    EXPECT_EQ(cell.titleLabel->text(), "Call the line");
    EXPECT_TRUE(cell.firstImageView->image());
    EXPECT_FALSE(cell.secondImageView->image()) << "a blank name shows no icon";
    EXPECT_FALSE(cell.arrowImageView->isHidden());
    EXPECT_EQ(cell.arrowImageView->image()->name(), "arrowInfoIcon");
    EXPECT_EQ(cell.arrowConstraint->constant(), 10);
    // Reused for a merge step that is the last one.
    cell.setModel(RecordingInfo{"Merge", "mergeIcon", "addIcon", true});
    // The same cell must shed its earlier state: the second icon appears and the arrow hides, yet
    // the arrow still takes the merge image and a constant of 5 in place of 10.
    cell.setType(SelectedInfoType::merge);
    EXPECT_TRUE(cell.secondImageView->image());
    EXPECT_TRUE(cell.arrowImageView->isHidden());
    EXPECT_EQ(cell.arrowImageView->image()->name(), "shortArrowInfoIcon");
    EXPECT_EQ(cell.arrowConstraint->constant(), 5);
}

}  // namespace
