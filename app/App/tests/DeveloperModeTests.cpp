// Developer mode (the stored mode, the label on the key window, its tap and
// the tracking-screen reset), the feedback state it clears, and the QA flag
// menu of the developer menu.
#include <gtest/gtest.h>

#include <algorithm>

#include "QuorvoApp/DeveloperModeManager.hpp"
#include "QuorvoApp/FeedbackManager.hpp"
#include "QuorvoApp/QAHelperFlags.hpp"
#include "QuorvoSDK/KeychainWrapper.hpp"
#include "QuorvoUI/AlertBanner.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/UUID.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/UIDriver.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"

using platform::ui::test::byId;
using platform::ui::test::byText;

using namespace quorvo::app;
namespace pui = platform::ui;

namespace {

// There is no window until a test calls showWindow(), which lets one test cover the case without a
// key window. The world is declared before the window, so it is built first and outlives the
// fixture's hold on the window.
class DeveloperModeTest : public ::testing::Test {
protected:
    // Makes a new window on every call and drops the fixture's hold on the previous one, so a test
    // that loops over modes starts each pass without a label.
    void showWindow() {
        window = std::make_shared<pui::Window>();
        window->setRootViewController(std::make_shared<pui::ViewController>());
        window->makeKeyAndVisible();
        world.runUntilIdle();
    }
    // Looks only at direct subviews of the window, which is where the label is placed. Needs
    // showWindow() first, as the pointer is null before that.
    int labelCount() const {
        int count = 0;
        for (const auto& view : window->subviews()) count += view->tag() == DeveloperModeManager::developerViewTag;
        return count;
    }
    // Writes the raw value past setDeveloperMode(). A label already on screen does not react to
    // it; the mode is read when a manager refreshes.
    static void store(platform::PropertyList value) {
        platform::UserDefaults::standard()->set(std::move(value), DeveloperModeManager::keyIsDeveloperModeEnabled);
    }

    platform::test::World world;
    std::shared_ptr<pui::Window> window;
};

TEST_F(DeveloperModeTest, StoredModeReadsOnlyExactTexts) {
    struct Case {
        // An empty optional stands for a key that is not stored at all.
        std::optional<platform::PropertyList> stored;
        DeveloperMode expected;
    };
    const std::vector<Case> cases{
        {std::nullopt, DeveloperMode::production},
        {platform::PropertyList("production"), DeveloperMode::production},
        {platform::PropertyList("staging"), DeveloperMode::staging},
        {platform::PropertyList("chinese"), DeveloperMode::chinese},
        {platform::PropertyList("Staging"), DeveloperMode::production},
        {platform::PropertyList(std::int64_t{1}), DeveloperMode::production},
        {platform::PropertyList(true), DeveloperMode::production},
    };
    for (const auto& c : cases) {
        // Each pass overwrites the value of the one before. The text must match exactly, so
        // "Staging" with a capital reads as production, and so do the number 1 and the value true.
        platform::UserDefaults::standard()->set(c.stored, DeveloperModeManager::keyIsDeveloperModeEnabled);
        EXPECT_EQ(DeveloperModeManager::developerMode(), c.expected)
            << (c.stored ? c.stored->description() : std::string("absent"));
    }
    EXPECT_EQ(apiURLKey(DeveloperMode::production), "API URL");
    EXPECT_EQ(apiURLKey(DeveloperMode::staging), "DEV API URL");
    EXPECT_EQ(apiURLKey(DeveloperMode::chinese), "CHINESE API URL");
    // The setter must write the same text that the reader accepts, or a chosen mode would read
    // back as production.
    DeveloperModeManager::setDeveloperMode(DeveloperMode::chinese);
    EXPECT_EQ(platform::UserDefaults::standard()->string(DeveloperModeManager::keyIsDeveloperModeEnabled), "chinese");
}

TEST_F(DeveloperModeTest, LabelIsAddedOnceAndKeptAcrossModeChanges) {
    showWindow();
    store(platform::PropertyList("staging"));
    auto manager = DeveloperModeManager::make();
    // The second refresh finds a view with the tag already on the window and adds nothing, so the
    // count stays at 1.
    manager->refresh();
    manager->refresh();
    ASSERT_EQ(labelCount(), 1);
    // The window owns the label and this is a plain pointer. It may be used only until
    // hideDeveloperView() is called further down.
    auto* label = dynamic_cast<pui::Label*>(window->viewWithTag(DeveloperModeManager::developerViewTag));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "🌮");
    EXPECT_DOUBLE_EQ(label->alpha(), 0.7);
    EXPECT_DOUBLE_EQ(label->frame().size.width, 50);
    EXPECT_DOUBLE_EQ(label->frame().size.height, 50);
    // The label sits flush with the right edge: in a window 390 points wide its x would be 340.
    EXPECT_DOUBLE_EQ(label->frame().origin.x, window->bounds().size.width - 50);
    EXPECT_GT(label->frame().origin.y, 0);
    // The manager that added the label holds a reference to itself, so it lives on to handle taps
    // even when its creator lets go of it.
    EXPECT_EQ(manager->strongSelf, manager);

    // Switching to the Chinese backend without a hide keeps the taco.
    store(platform::PropertyList("chinese"));
    // This manager is a temporary and is gone after the statement. It added no label, so it took
    // no reference to itself, and the first manager stays in charge.
    DeveloperModeManager::make()->refresh();
    EXPECT_EQ(labelCount(), 1);
    EXPECT_EQ(label->text(), "🌮");

    // Production never removes a label.
    store(platform::PropertyList("production"));
    DeveloperModeManager::make()->refresh();
    EXPECT_EQ(labelCount(), 1);

    // Any manager removes it and releases the one that added it.
    std::weak_ptr<DeveloperModeManager> weak = manager;
    manager.reset();
    // The test's own reference is gone, so only strongSelf keeps the manager alive here.
    EXPECT_FALSE(weak.expired());
    // Removal has to clear the reference held by the manager that added the label, not just that
    // of the caller. Otherwise the first manager would never be freed.
    DeveloperModeManager::make()->hideDeveloperView();
    EXPECT_EQ(labelCount(), 0);
    EXPECT_TRUE(weak.expired());

    store(platform::PropertyList("chinese"));
    auto chinese = DeveloperModeManager::make();
    // With the old label gone a new one is made, and only then does the stored mode choose the
    // text.
    chinese->refresh();
    EXPECT_EQ(dynamic_cast<pui::Label*>(window->viewWithTag(DeveloperModeManager::developerViewTag))->text(), "🇨🇳");
    // Here the manager removes its own label, which also clears strongSelf, so no reference cycle
    // outlasts the test.
    chinese->hideDeveloperView();
    EXPECT_EQ(chinese->strongSelf, nullptr);
}

TEST_F(DeveloperModeTest, WithoutKeyWindowBannersTellAndNothingChanges) {
    store(platform::PropertyList("staging"));
    auto manager = DeveloperModeManager::make();
    // No window was shown, so there is nothing to add the label to. The call must leave strongSelf
    // empty, since a manager without a label would have nothing to end its hold on itself.
    manager->showDeveloperView();
    EXPECT_EQ(quorvo::ui::AlertManager::shared().currentBannerText(), "Developer view can't be added");
    EXPECT_EQ(manager->strongSelf, nullptr);
    manager->hideDeveloperView();
    EXPECT_EQ(quorvo::ui::AlertManager::shared().currentBannerText(), "Developer view can't be removed");
}

TEST_F(DeveloperModeTest, EveryTapOnTheLabelClearsTheFeedbackState) {
    showWindow();
    store(platform::PropertyList("staging"));
    auto manager = DeveloperModeManager::make();
    manager->refresh();
    auto defaults = platform::UserDefaults::standard();
    pui::test::Driver ui;
    // Two rounds show that the label and its manager survive the first tap and that the handler
    // runs again.
    for (int round = 0; round < 2; ++round) {
        // All three keys are filled in each round, so their absence afterwards can only come from
        // that round's tap.
        FeedbackManager::addTranscribedRecording("call-1");
        defaults->set(platform::PropertyList(true), FeedbackManager::keyHasShownNewUserFeedback);
        defaults->set(platform::PropertyList(true), FeedbackManager::keyHasShownPowerUserFeedback);
        ui.tap(byText("🌮"));
        EXPECT_FALSE(defaults->object(FeedbackManager::keyListOfUserTranscribedRecordings).has_value());
        EXPECT_FALSE(defaults->object(FeedbackManager::keyHasShownNewUserFeedback).has_value());
        EXPECT_FALSE(defaults->object(FeedbackManager::keyHasShownPowerUserFeedback).has_value());
        EXPECT_EQ(ui.text(byId(quorvo::ui::AlertManager::bannerLabelIdentifier)), "Feedback manager persistence cleared");
        // Moves time past the display and the slide-out, so the banner text read in the next round
        // belongs to a new banner.
        ui.advance(platform::Clock::fromSeconds(quorvo::ui::AlertBanner::minimumDisplayTime + quorvo::ui::AlertBanner::slideOutTime));
        EXPECT_FALSE(ui.exists(byId(quorvo::ui::AlertManager::bannerIdentifier)));
    }
    // The label holds its manager while it shows: taken away, both go.
    manager->hideDeveloperView();
}

TEST_F(DeveloperModeTest, TheMarkLetsTouchesThroughToAHeaderButtonUnderIt) {
    // Both modes that draw a label are tried, each with its own window, button and manager.
    for (const char* mode : {"staging", "chinese"}) {
        SCOPED_TRACE(mode);
        showWindow();
        // A header button as the recordings list has, under the mark's lower half.
        auto button = std::make_shared<pui::Button>(pui::Rect{window->bounds().width() - 46, 0, 40, 40});
        // The button runs from 46 to 6 points before the right edge, within the 50 points the mark
        // takes up. Its y stays 0 for now, because the mark's position is known only after the
        // refresh.
        button->setImage(pui::Image("Header", {24, 24}), pui::ControlStates::normal);
        button->setAccessibilityIdentifier("HeaderButton");
        int pressed = 0;
        button->addTarget([&](pui::Control&) { ++pressed; }, pui::ControlEvent::touchUpInside);
        store(platform::PropertyList(mode));
        auto manager = DeveloperModeManager::make();
        manager->refresh();
        auto* mark = window->viewWithTag(DeveloperModeManager::developerViewTag);
        ASSERT_NE(mark, nullptr);
        auto frame = button->frame();
        // The mark is 50 points high, so the button starts at its middle and the two overlap over
        // the lower 25 points.
        frame.origin.y = mark->frame().minY() + 25;
        button->setFrame(frame);
        // The button goes into the root view while the mark is a subview of the window itself, so
        // the mark lies above it.
        window->rootViewController()->view()->addSubview(button);
        pui::test::Driver ui;
        // The audit must not count the button as covered, although the mark overlaps it.
        for (const auto& f : ui.audit()) EXPECT_NE(f.issue, pui::test::AuditIssue::covered) << f.description();
        // The button's middle is 25 + 20 = 45 points below the top of the mark, still inside its
        // 50. The touch therefore has to pass through the mark to reach the button.
        ui.tap(byId("HeaderButton"));
        EXPECT_EQ(pressed, 1);
        // An empty text shows that the mark did not act on the same touch. It also relies on the
        // previous pass having let its banner run out.
        EXPECT_EQ(quorvo::ui::AlertManager::shared().currentBannerText(), "");
        // Above the button the mark takes its own tap.
        ui.tapAt({mark->frame().midX(), mark->frame().minY() + 8});
        EXPECT_EQ(pressed, 1);
        EXPECT_EQ(quorvo::ui::AlertManager::shared().currentBannerText(), "Feedback manager persistence cleared");
        ui.advance(platform::Clock::fromSeconds(quorvo::ui::AlertBanner::minimumDisplayTime + quorvo::ui::AlertBanner::slideOutTime));
        // Ends the manager's hold on itself before the next pass replaces the window.
        manager->hideDeveloperView();
    }
}

TEST_F(DeveloperModeTest, FeedbackListKeepsEachCallOnceAndReplacesForeignValues) {
    auto defaults = platform::UserDefaults::standard();
    // One entry that is not a string makes the whole list foreign, so "a" is dropped together with
    // the number.
    defaults->set(platform::PropertyList(platform::PropertyList::Array{platform::PropertyList("a"),
                                                                       platform::PropertyList(std::int64_t{3})}),
                  FeedbackManager::keyListOfUserTranscribedRecordings);
    FeedbackManager::addTranscribedRecording("b");
    EXPECT_EQ(defaults->stringArray(FeedbackManager::keyListOfUserTranscribedRecordings), std::vector<std::string>{"b"});
    FeedbackManager::addTranscribedRecording("c");
    FeedbackManager::addTranscribedRecording("b");
    auto list = defaults->stringArray(FeedbackManager::keyListOfUserTranscribedRecordings).value();
    // Sorted before comparing, so the test does not depend on the order in which the calls are
    // stored.
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<std::string>{"b", "c"}));
}

TEST_F(DeveloperModeTest, ResetAllowTrackingScreenDeletesItsThreeTraces) {
    auto defaults = platform::UserDefaults::standard();
    // The write must succeed, or finding the entry absent after the reset would prove nothing.
    ASSERT_TRUE(quorvo::sdk::KeychainWrapper::set(platform::Data::fromString("1"), "kAllowTrackingPromptSeen"));
    defaults->set(platform::PropertyList(true), "kAllowTrackingScreenTappedLater");
    defaults->set(platform::PropertyList(std::int64_t{2}), "kAllowTrackingScreenCount");
    // A key the reset does not own. It must survive, so the reset has to delete single keys and
    // not empty the store.
    defaults->set(platform::PropertyList(true), "unrelated");
    DeveloperModeManager::resetAllowTrackingScreen();
    EXPECT_FALSE(quorvo::sdk::KeychainWrapper::data("kAllowTrackingPromptSeen").has_value());
    EXPECT_FALSE(defaults->object("kAllowTrackingScreenTappedLater").has_value());
    EXPECT_FALSE(defaults->object("kAllowTrackingScreenCount").has_value());
    EXPECT_TRUE(defaults->boolValue("unrelated"));
    EXPECT_EQ(quorvo::ui::AlertManager::shared().currentBannerText(), "Reseting Allow Tracking Screen");
}

TEST_F(DeveloperModeTest, QAFlagMenuStoresTheToggleAndOffersACrash) {
    constexpr auto flag = QAHelperFlag::shouldForceLegalAcceptedBeforeZntStatus;
    // The stored key is the prefix "secret_menu_" followed by the flag's name. Renaming the flag
    // would leave values stored under the old key unread.
    EXPECT_EQ(userDefaultsKey(flag), "secret_menu_shouldForceLegalAcceptedBeforeZntStatus");
    EXPECT_FALSE(qaHelperFlagValue(flag));

    auto items = qaHelperFlagItems();
    // The size is asserted before the first item is used. The menu pointer below points into this
    // vector, which therefore has to stay alive for the rest of the test.
    ASSERT_EQ(items.size(), 1u);
    const auto* menu = items[0].as<secretmenu::Item::Menu>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->content.titleProvider(), "QA helper flags");
    EXPECT_EQ(menu->content.emojiProvider(), "🏳️");
    EXPECT_FALSE(menu->content.subtitleProvider().has_value());
    EXPECT_EQ(platform::UUID::fromString(menu->content.id).has_value(), true);

    // The children are produced by an asynchronous task that the world runs to its end. They are
    // kept in a local because the toggle pointer points into them.
    std::vector<secretmenu::Item> children = world.run(menu->items());
    ASSERT_EQ(children.size(), 1u);
    const auto* toggle = children[0].as<secretmenu::Item::Toggle>();
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->content.titleProvider(), "Be marked as a user who has accepted legal before the first ZNT legal update");
    EXPECT_FALSE(toggle->content.emojiProvider().has_value());
    EXPECT_TRUE(toggle->isEnabled);
    EXPECT_FALSE(toggle->isToggled());

    // Selecting stores the new value first and hands back the alert to show; the alert's buttons
    // play no part in saving it.
    std::optional<secretmenu::Alert> alert = world.run(toggle->onSelect(true));
    // The value is read in three ways: through the flag, through the raw key and through the
    // toggle, whose isToggled() looks it up afresh and does not keep the earlier false.
    EXPECT_TRUE(qaHelperFlagValue(flag));
    EXPECT_TRUE(platform::UserDefaults::standard()->boolValue("secret_menu_shouldForceLegalAcceptedBeforeZntStatus"));
    EXPECT_TRUE(toggle->isToggled());
    ASSERT_TRUE(alert.has_value());
    EXPECT_EQ(alert->title, "Close and reopen the app to apply the changes");
    EXPECT_FALSE(alert->message.has_value());
    EXPECT_TRUE(alert->textFields.empty());
    ASSERT_EQ(alert->actions.size(), 2u);
    EXPECT_EQ(alert->actions[0].title, "OK");
    EXPECT_EQ(alert->actions[1].title, "Crash NOW");
    EXPECT_EQ(alert->actions[1].style, platform::ui::AlertActionStyle::destructive);
    {
        // Turns the fatal stop into an exception so that the test can observe the crash action.
        // The enclosing block limits the handler to this check.
        platform::ScopedFatalHandler handler([](const std::string& message) { throw platform::FatalError(message); });
        auto shown = platform::ui::AlertController::make(alert->title, alert->message,
                                                         platform::ui::AlertControllerStyle::alert);
        try {
            // The action must not return; reaching the next line is recorded as a failure.
            alert->actions[1].handler(*shown);
            ADD_FAILURE() << "the crash action returned";
        } catch (const platform::FatalError& error) {
            EXPECT_EQ(error.message(), "Crashed from Configuration");
        }
    }
    (void)world.run(toggle->onSelect(false));
    // Switching off takes the same path, and the alert it returns is not needed.
    EXPECT_FALSE(qaHelperFlagValue(flag));
}

}  // namespace
