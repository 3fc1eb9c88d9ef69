/*
 * Exercises the small helpers around platform UI types: closures as control and bar button
 * actions, device names, visibility, the front view controller, edge insets and the notification
 * centre. Tests that touch platform state create a World first. Those on view controllers then let
 * it run until idle before they look at the hierarchy. The action tests also follow lifetimes,
 * since a stored closure must go when it is replaced or when its control is destroyed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Brasko/DeviceModel.hpp"
#include "Brasko/EdgeInsetsHelpers.hpp"
#include "Brasko/NotificationCenterProvider.hpp"
#include "Brasko/PlatformName.hpp"
#include "Brasko/TapActionable.hpp"
#include "Brasko/TargetActionable.hpp"
#include "Brasko/Visibility.hpp"
#include "Brasko/WindowHelpers.hpp"
#include "platform/testing/FatalStop.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Window.hpp"

namespace brasko {
namespace {

using namespace platform::ui;

TEST(ControlActions, ReplacesPerEventsSetAndKeepsOtherSets) {
    platform::test::World world;
    auto button = std::make_shared<Button>();
    std::vector<std::string> ran;
    // Actions are stored per control and exact event set. Setting the same set again replaces the
    // closure, so one event runs one action and the target count stays at 1.
    setAction<Button>(*button, ControlEvent::touchUpInside, [&](Button&) { ran.push_back("first"); });
    setAction<Button>(*button, ControlEvent::touchUpInside, [&](Button& sender) {
        EXPECT_EQ(&sender, button.get());
        ran.push_back("second");
    });
    button->sendActions(ControlEvent::touchUpInside);
    EXPECT_EQ(ran, (std::vector<std::string>{"second"}));
    EXPECT_EQ(button->targetCount(), 1u);

    // A set that contains the event installs a second target: both run.
    ran.clear();
    // allEvents is a different key from touchUpInside, though it includes that event. Nothing is
    // replaced, and the actions run in the order they were installed.
    setAction<Button>(*button, ControlEvent::allEvents, [&](Button&) { ran.push_back("all"); });
    button->sendActions(ControlEvent::touchUpInside);
    EXPECT_EQ(ran, (std::vector<std::string>{"second", "all"}));
    EXPECT_EQ(detail::controlActionCount(*button), 2u);

    ran.clear();
    // Only the allEvents entry covers this event, so the touch action stays silent.
    button->sendActions(ControlEvent::valueChanged);
    EXPECT_EQ(ran, (std::vector<std::string>{"all"}));
}

TEST(ControlActions, TablesEndWithTheirControlsAndASenderOfAnotherTypeStops) {
    platform::test::World world;
    auto first = std::make_shared<Button>();
    setAction<Button>(*first, ControlEvent::touchUpInside, [](Button&) {});
    EXPECT_EQ(detail::controlActionCount(*first), 1u);
    // Drops the only owner and so destroys the button. A table kept under the old address would
    // otherwise be picked up by a later control placed there.
    first.reset();
    // A new control, possibly at the same address, starts with no table.
    auto second = std::make_shared<Button>();
    EXPECT_EQ(detail::controlActionCount(*second), 0u);

    ActionTrampoline<Button> trampoline([](Button&) {});
    auto label = std::make_shared<Label>();
    const std::string message =
        platform::test::stopMessage([&] { trampoline.actionWithSender(std::any(static_cast<Responder*>(label.get()))); });
    EXPECT_EQ(message, "ActionTrampoline: could not cast the sender to Button");
}

TEST(BarButtonActions, ASecondActionReplacesAndReleasesTheFirst) {
    platform::test::World world;
    BarButtonItem item;
    // The token stands for whatever a closure keeps alive. The first action holds a copy, and the
    // weak pointer shows when that copy is gone.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    std::vector<std::string> ran;
    setAction<BarButtonItem>(item, [&ran, token](BarButtonItem&) { ran.push_back("first"); });
    // From here on the stored closure is the only owner, so an expired pointer would mean that the
    // item had not kept its action.
    token.reset();
    EXPECT_FALSE(watch.expired());
    setAction<BarButtonItem>(item, [&](BarButtonItem& sender) {
        EXPECT_EQ(&sender, &item);
        ran.push_back("second");
    });
    // The old closure is destroyed on replacement, not only when the item itself goes.
    EXPECT_TRUE(watch.expired());
    item.perform();
    EXPECT_EQ(ran, (std::vector<std::string>{"second"}));
}

TEST(DeviceModel, IdentifierAndNamedModel) {
    platform::test::World world;
    // The lookup is exact and case-sensitive: "iphone14,5" is not found although "iPhone14,5" is.
    // The bare architecture names stand for the simulator, and unlisted or empty identifiers give
    // notAvailable rather than an error.
    const std::pair<const char*, PlatformName> cases[] = {
        {"iPhone14,5", PlatformName::iPhone13},     {"iPhone10,6", PlatformName::iPhoneX},
        {"iPad13,17", PlatformName::iPadAir5},      {"iPad8,12", PlatformName::iPadPro12Inch4},
        {"iPod9,1", PlatformName::iPodTouch7G},     {"i386", PlatformName::simulator},
        {"x86_64", PlatformName::simulator},        {"arm64", PlatformName::simulator},
        {"iPhone16,1", PlatformName::notAvailable}, {"iphone14,5", PlatformName::notAvailable},
        {"", PlatformName::notAvailable},
    };
    for (const auto& [identifier, expected] : cases) {
        // The identifier is changed between calls in the same world, so a value cached after the
        // first lookup would fail here.
        world.updateProfile([&](auto& p) { p.modelIdentifier = identifier; });
        EXPECT_EQ(modelIdentifier(), identifier);
        EXPECT_EQ(platformName(), expected) << identifier;
    }
}

TEST(PlatformNames, RawValuesAreTheCaseNames) {
    // Adding or removing a name means changing this count. The loop then checks that each listed
    // name survives the way to text and back.
    EXPECT_EQ(allPlatformNames.size(), 77u);
    for (PlatformName name : allPlatformNames) {
        EXPECT_EQ(platformNameFromRawValue(rawValue(name)), name) << rawValue(name);
    }
    EXPECT_EQ(rawValue(PlatformName::iPadMiniRetina), "iPadMiniRetina");
    EXPECT_EQ(platformNameFromRawValue("iphone13"), std::nullopt);
    // Raw values are case names such as "iPhone13", not the hardware identifiers used in the test
    // above.
    EXPECT_EQ(platformNameFromRawValue("iPhone14,5"), std::nullopt);
}

TEST(ViewVisibility, VisibleIsNotHidden) {
    platform::test::World world;
    auto view = std::make_shared<View>();
    view->setHidden(true);
    EXPECT_FALSE(isVisible(*view));
    setVisible(*view, true);
    EXPECT_FALSE(view->isHidden());
    // The view is visible at this point, so the negation hides it: the usual way to toggle.
    setVisible(*view, !isVisible(*view));
    EXPECT_TRUE(view->isHidden());
}

TEST(TopViewController, FollowsPresentationsAndNavigationStacks) {
    platform::test::World world;
    auto window = std::make_shared<Window>();
    // A window without a root controller gives null, which callers must expect.
    EXPECT_EQ(topViewController(*window), nullptr);

    auto emptyStack = std::make_shared<NavigationController>();
    window->setRootViewController(emptyStack);
    window->makeKeyAndVisible();
    world.runUntilIdle();
    // An empty stack has no last entry to go on to, so the navigation controller itself is the
    // result.
    EXPECT_EQ(topViewController(*window), emptyStack.get());

    auto root = std::make_shared<ViewController>();
    window->setRootViewController(root);
    world.runUntilIdle();
    auto first = std::make_shared<ViewController>();
    auto last = std::make_shared<ViewController>();
    auto stack = std::make_shared<NavigationController>(first);
    stack->pushViewController(last, false);
    // The walk now goes from root to the presented stack and on to its last entry, passing over
    // first.
    root->present(stack, false);
    world.runUntilIdle();
    EXPECT_EQ(topViewController(*window), last.get());
    auto alert = AlertController::make("Title", std::nullopt, AlertControllerStyle::alert);
    last->present(alert, false);
    world.runUntilIdle();
    // Once an alert is presented, it comes before the controller that was on top until then.
    EXPECT_EQ(topViewController(*window), alert.get());

    // Tab bars and other containers are not descended into.
    auto container = std::make_shared<ViewController>();
    auto child = std::make_shared<ViewController>();
    container->addChild(child);
    window->setRootViewController(container);
    world.runUntilIdle();
    EXPECT_EQ(topViewController(*window), container.get());
}

TEST(EdgeInsetsShorthands, HorizontalVerticalAndAll) {
    // The arguments are horizontal, then vertical, while EdgeInsets lists top, left, bottom,
    // right: 4 goes to left and right, 9 to top and bottom.
    EXPECT_EQ(edgeInsets(4, 9), (EdgeInsets{9, 4, 9, 4}));
    EXPECT_EQ(edgeInsets(3), (EdgeInsets{3, 3, 3, 3}));
}

TEST(NotificationCenterProviders, TheLibrarysOwnGivesTheDefaultCentre) {
    platform::test::World world;
    DefaultNotificationCenterProvider provider;
    // The provider must hand out the shared centre itself: observers added to another one would
    // miss what is posted there.
    EXPECT_EQ(provider.notificationCenter(), platform::NotificationCenter::defaultCenter());
}

}  // namespace
}  // namespace brasko
