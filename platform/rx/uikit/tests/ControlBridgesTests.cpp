// The reactive bridges of the controls, driven as a user drives them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/rx/ControlBridges.hpp"
#include "platform/rx/DisposeBag.hpp"
#include "platform/rx/Observable.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/UIDriver.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"

namespace platform::rx {
namespace {

namespace ui = platform::ui;

class ControlBridgesTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto root = std::make_shared<ui::ViewController>();
        // The frames are stacked without overlap (y 100 to 144, 160 to 204, 220 to 251, 270 to
        // 302), so no control covers another when the driver touches one.
        button->setFrame({20, 100, 200, 44});
        button->setTitle("Go", ui::ControlStates::normal);
        button->setAccessibilityIdentifier("go");
        field->setFrame({20, 160, 200, 44});
        field->setAccessibilityIdentifier("name");
        toggle->setFrame({20, 220, 51, 31});
        toggle->setAccessibilityIdentifier("toggle");
        segments->setFrame({20, 270, 200, 32});
        segments->setAccessibilityIdentifier("mode");
        // The casts give the braced list one element type, which the range-for needs to deduce it.
        // The list's extra references end with the loop, which matters to the test that later lets
        // two controls die.
        for (const std::shared_ptr<ui::View>& view : {std::shared_ptr<ui::View>(button), std::shared_ptr<ui::View>(field),
                                                     std::shared_ptr<ui::View>(toggle),
                                                     std::shared_ptr<ui::View>(segments)}) {
            root->view()->addSubview(view);
        }
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        driver.settle();
    }

    // Members are built in this order and destroyed in reverse, so the world and the driver exist
    // before the window and the controls and outlast them.
    platform::test::World world;
    ui::test::Driver driver;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
    std::shared_ptr<ui::Button> button = std::make_shared<ui::Button>(ui::ButtonType::system);
    std::shared_ptr<ui::TextField> field = std::make_shared<ui::TextField>();
    std::shared_ptr<ui::Switch> toggle = std::make_shared<ui::Switch>();
    std::shared_ptr<ui::SegmentedControl> segments =
        std::make_shared<ui::SegmentedControl>(std::vector<std::string>{"One", "Two"});
};

}  // namespace

TEST_F(ControlBridgesTest, TapsArriveOncePerTapUntilDisposed) {
    int taps = 0;
    {
        // The inner scope is the point of the test: its end destroys the bag and so disposes the
        // subscription while the button lives on. The third tap then finds no target, and the
        // count stays at 2.
        DisposeBag bag;
        tap(button).subscribe([&] { ++taps; }).disposed(bag);
        driver.tap(ui::test::byId("go"));
        driver.tap(ui::test::byId("go"));
        EXPECT_EQ(taps, 2);
        EXPECT_EQ(button->targetCount(), 1u);
    }
    driver.tap(ui::test::byId("go"));
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(button->targetCount(), 0u) << "disposal removes the action";
}

TEST_F(ControlBridgesTest, TextSwitchAndSegmentsGiveTheirValueThenEachChange) {
    DisposeBag bag;
    std::vector<std::string> texts;
    std::vector<bool> states;
    std::vector<long> indexes;
    text(field).subscribe([&](const std::string& t) { texts.push_back(t); }).disposed(bag);
    isOn(toggle).subscribe([&](bool on) { states.push_back(on); }).disposed(bag);
    selectedSegmentIndex(segments).subscribe([&](long i) { indexes.push_back(i); }).disposed(bag);

    driver.type(ui::test::byId("name"), "ab");
    driver.tap(ui::test::byId("toggle"));
    driver.tap(ui::test::byText("Two"));
    driver.settle();
    ASSERT_FALSE(texts.empty());
    // Typing may report texts between the first and the last, so only the ends are checked: the
    // empty text at subscription and the finished "ab". The switch and the segments change once
    // each, so their whole sequences are compared; "Two" is index 1.
    EXPECT_EQ(texts.front(), "");
    EXPECT_EQ(texts.back(), "ab");
    EXPECT_EQ(states, (std::vector<bool>{false, true}));
    EXPECT_EQ(indexes, (std::vector<long>{ui::SegmentedControl::noSegment, 1}));
}

TEST_F(ControlBridgesTest, BoundValuesAreSetWithoutEcho) {
    DisposeBag bag;
    int echoes = 0;
    // This subscription counts the switch's current value at once, making echoes 1. Binding true
    // below then goes through setOn, and a change event raised by that write would make it 2.
    isOn(toggle).subscribe([&](bool) { ++echoes; }).disposed(bag);
    Observable<std::string>::just("typed").bind(text(field)).disposed(bag);
    Observable<bool>::just(true).bind(isOn(toggle)).disposed(bag);
    Observable<long>::just(0).bind(selectedSegmentIndex(segments)).disposed(bag);
    driver.settle();
    EXPECT_EQ(field->text(), "typed");
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(segments->selectedSegmentIndex(), 0);
    EXPECT_EQ(echoes, 1) << "only the value at subscription";
}

TEST_F(ControlBridgesTest, AStreamOfAControlThatIsGoneCompletes) {
    auto event = tap(button);
    auto property = isOn(toggle);
    // Both owners have to let go, the superview and the fixture's pointer, or the weak references
    // would still lock. The streams were made while the controls lived but are subscribed
    // afterwards, so each finds no control and completes, giving 1 + 1 = 2.
    button->removeFromSuperview();
    toggle->removeFromSuperview();
    button.reset();
    toggle.reset();
    int completions = 0;
    event.subscribe([] {}, {}, [&] { ++completions; });
    property.subscribe([](bool) {}, {}, [&] { ++completions; });
    EXPECT_EQ(completions, 2);
}

}  // namespace platform::rx
