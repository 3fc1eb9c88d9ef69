// The introduction to automatic recording on the record sheet and the
// automatic-recording settings it leads to: the one-time flag, the slide-out
// that ends in exactly one dismissal and the record choices, the way back
// from the settings, the switch with its two stored flags, events and
// pictures, the explanation overlay and the tutorial strip.
#include <gtest/gtest.h>

#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoRecord/AutomaticRecordingSettingsViewController.hpp"
#include "QuorvoRecord/ExploreAutomaticRecordingViewController.hpp"
#include "QuorvoRecord/FreemiumCoordinator.hpp"
#include "QuorvoRecord/RecordChoiceViewController.hpp"
#include "QuorvoRecord/RecordCoordinator.hpp"
#include "RecordTestSupport.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/StringExtensions.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Storyboard.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

using namespace quorvo::record;
using namespace std::chrono_literals;
using platform::ui::test::byId;
namespace ui = platform::ui;
namespace test = quorvo::record::test;
using quorvo::managers::SettingsManager;

namespace {

// Returns std::nullopt when the key is missing or holds something other than a bool, so a test can
// tell a flag that was never written from one that was written as false.
std::optional<bool> storedBool(std::string_view key) {
    auto value = platform::UserDefaults::standard()->object(key);
    if (!value || !value->is<bool>()) return std::nullopt;
    return *value->get_if<bool>();
}

// Fixture that starts from the whole tab bar, since the introduction is reached by tapping the
// record tab. The helpers look the sheet up again on each call, because its contents are replaced
// while a test runs.
class ExploreIntroductionTest : public ui::test::ScreenTest {
protected:
    // The remote configuration and the account number are set before the coordinator starts, as
    // they help decide whether the introduction is offered at all.
    void SetUp() override {
        test::useRemoteConfiguration({});
        test::setAccountNumber("+1 555 555 0100");  // a country with automatic recording
        tabs = FreemiumCoordinator::make();
        auto root = tabs->start();
        tabController = std::dynamic_pointer_cast<ui::TabBarController>(root);
        window = show(root);
    }
    // Null when nothing is presented or when the presented screen is no navigation controller; the
    // helpers below check for that.
    ui::NavigationController* sheet() const {
        return dynamic_cast<ui::NavigationController*>(tabController->presentedViewController().get());
    }
    // Looks at the bottom of the stack and not at its top, so it still finds the introduction
    // while the settings are pushed over it. Once the record choices have taken its place it
    // returns null.
    ExploreAutomaticRecordingViewController* intro() const {
        auto* navigation = sheet();
        if (!navigation || navigation->viewControllers().empty()) return nullptr;
        return dynamic_cast<ExploreAutomaticRecordingViewController*>(navigation->viewControllers().front().get());
    }
    bool choiceShown() const {
        auto* navigation = sheet();
        return navigation && !navigation->viewControllers().empty() &&
               dynamic_cast<RecordChoiceViewController*>(navigation->viewControllers().front().get());
    }
    /// Opens the record tab on the introduction and counts its dismissals.
    void openIntroduction() {
        ui.tap(byId("RecordTabBarItem"));
        ui.runUntilIdle();
        ASSERT_NE(intro(), nullptr) << ui.screen();
        // Subscribed as soon as the introduction exists, so that no dismissal is missed; the tests
        // check that the count ends at exactly one.
        intro()->viewModel->onDismiss.subscribe([this](auto) { ++dismissals; }).disposed(bag);
    }

    std::shared_ptr<FreemiumCoordinator> tabs;
    std::shared_ptr<ui::TabBarController> tabController;
    std::shared_ptr<ui::Window> window;
    platform::rx::DisposeBag bag;
    int dismissals = 0;
};

TEST_F(ExploreIntroductionTest, TheSheetMarksItselfShownAsItSlidesUpAndTheHandleDismissesOnceAfterTheSlide) {
    openIntroduction();
    ui.settle(1s);
    EXPECT_EQ(storedBool(SettingsManager::keyDidShowExploreAutomaticCallRecording), true);
    // A constant of 0 is the sheet's place once it has slid up. The flag is stored by then, so the
    // question whether to show the introduction is already answered with no.
    EXPECT_EQ(intro()->viewConstraint()->constant(), 0);
    EXPECT_FALSE(showsExploreAutomaticRecording());

    ui.tap(byId("ExploreAutomaticRecordingDismissButton"));
    // The slide down takes 300 ms. At 299 ms nothing may have been dismissed, one millisecond
    // later it must have happened, and a further second must not add another dismissal.
    ui.advance(299ms);
    EXPECT_EQ(dismissals, 0);
    ui.advance(1ms);
    EXPECT_EQ(dismissals, 1);
    ui.settle(1s);
    EXPECT_EQ(dismissals, 1);
    EXPECT_TRUE(choiceShown()) << ui.screen();
    EXPECT_TRUE(ui.exists(byId("RecordChoiceVoiceButton")));
}

TEST_F(ExploreIntroductionTest, ExploringOpensTheSettingsAndComingBackLeadsToTheRecordChoices) {
    openIntroduction();
    ui.settle(1s);
    ui.tap(byId("ExploreAutomaticRecordingExploreButton"));
    ui.settle(1s);
    EXPECT_TRUE(intro()->viewModel->didShowSettings);
    EXPECT_EQ(test::countOf(test::trackedEvents(), "ACR_Explore_now_CTA"), 1);
    // The settings are pushed over the introduction inside the same sheet, which makes two
    // screens; the way back in the rest of the test depends on that.
    ASSERT_EQ(sheet()->viewControllers().size(), 2u);
    EXPECT_TRUE(dynamic_cast<AutomaticRecordingSettingsViewController*>(sheet()->topViewController()));
    EXPECT_TRUE(ui.exists(byId("AutomaticRecordingSwitch")));
    const auto states = platform::services::Leanplum::advancedStates();
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back().name, "Settings_ACR_screen");

    // A strong reference is taken before the pop, because the introduction leaves the sheet during
    // the steps below and intro() could then no longer reach it for the check of its button.
    auto introduction = intro()->sharedAs<ExploreAutomaticRecordingViewController>();
    sheet()->popViewController(true);
    ui.advance(600ms);
    EXPECT_FALSE(introduction->exploreButton()->isEnabled());
    EXPECT_EQ(dismissals, 1);
    ui.settle(1s);
    EXPECT_EQ(dismissals, 1);
    EXPECT_TRUE(choiceShown()) << ui.screen();
}

// The flag is stored after SetUp has already started the tabs, so this also shows that it is read
// when the record tab is tapped and not when the tabs are built.
TEST_F(ExploreIntroductionTest, OnceShownTheRecordTabOpensTheChoices) {
    platform::UserDefaults::standard()->set(platform::PropertyList(true),
                                            SettingsManager::keyDidShowExploreAutomaticCallRecording);
    ui.tap(byId("RecordTabBarItem"));
    ui.settle(1s);
    EXPECT_TRUE(choiceShown());
}

// Fixture that shows the settings on their own, without the tab bar or the introduction, so a test
// controls the remote configuration the switch starts from.
class AutomaticRecordingSettingsTest : public ui::test::ScreenTest {
protected:
    // The configuration is put in place before the screen is created, since the switch takes its
    // first position from it as long as the user has stored none.
    void open(quorvo::managers::RemoteConfiguration configs = {}) {
        test::useRemoteConfiguration(std::move(configs));
        screen = std::make_shared<AutomaticRecordingSettingsViewController>();
        window = show(std::make_shared<ui::NavigationController>(screen));
    }
    // Gives the name of the picture on show, or an empty text when the view has none, so a missing
    // image fails a comparison instead of crashing the test.
    std::string picture(const std::shared_ptr<ui::ImageView>& view) const {
        return view->image() ? view->image()->name() : std::string();
    }
    std::shared_ptr<AutomaticRecordingSettingsViewController> screen;
    std::shared_ptr<ui::Window> window;
};

TEST_F(AutomaticRecordingSettingsTest, TheSwitchStartsFromTheRemoteDefaultAndWritesBothFlagsOnEveryMove) {
    open({{"defaulting_ACR", platform::PropertyList(true)}});
    EXPECT_TRUE(screen->switchView()->isOn());
    EXPECT_EQ(picture(screen->acrImageView()), "acrEnabled");
    EXPECT_EQ(picture(screen->noAcrImageView()), "noAcrDisabled");
    // Showing the remote default must not store it. Both flags stay missing until the user moves
    // the switch.
    EXPECT_EQ(storedBool(SettingsManager::keyIsAutomaticCallRecordingOn), std::nullopt) << "nothing written yet";
    EXPECT_EQ(storedBool(SettingsManager::keyUserActivatedAutomaticCallRecording), std::nullopt);

    ui.tap(byId("AutomaticRecordingSwitch"));
    EXPECT_EQ(storedBool(SettingsManager::keyIsAutomaticCallRecordingOn), false);
    // The first tap turns recording off, yet this flag becomes true: it records that the user has
    // moved the switch, not which way.
    EXPECT_EQ(storedBool(SettingsManager::keyUserActivatedAutomaticCallRecording), true);
    EXPECT_EQ(picture(screen->acrImageView()), "acrDisabled");
    EXPECT_EQ(picture(screen->noAcrImageView()), "noAcrEnabled");
    ui.tap(byId("AutomaticRecordingSwitch"));
    EXPECT_EQ(storedBool(SettingsManager::keyIsAutomaticCallRecordingOn), true);
    EXPECT_EQ(picture(screen->acrImageView()), "acrEnabled");
    EXPECT_EQ(picture(screen->noAcrImageView()), "noAcrDisabled");
    const auto events = test::trackedEvents();
    std::vector<std::string> toggles;
    for (const auto& e : events) {
        // The prefix stops at the "O" shared by ON and OFF, which leaves out the More_Info event
        // that otherwise begins the same way.
        if (e.starts_with("Automatic_Call_Recording_Toggle_O")) toggles.push_back(e);
    }
    EXPECT_EQ(toggles, (std::vector<std::string>{"Automatic_Call_Recording_Toggle_OFF",
                                                 "Automatic_Call_Recording_Toggle_ON"}));
}

// One overlay and one table serve both explanations, so the test opens them one after the other
// and checks that height, texts and rows all change with the type.
TEST_F(AutomaticRecordingSettingsTest, TheExplanationsShowTheirRowsInTheirPanels) {
    open();
    EXPECT_TRUE(screen->overlayView()->isHidden());
    EXPECT_FALSE(screen->switchView()->isOn());
    EXPECT_EQ(picture(screen->acrImageView()), "acrDisabled");

    // The merge picture is further down the scrolling content.
    auto* content = screen->contentView().get();
    // The content's height less the visible height is the furthest offset, which brings the bottom
    // of the page into view whatever the size of the screen.
    ui.scroll(byId("MergeRecordingInfoButton"),
              {0, content->frame().size.height - screen->scrollView()->frame().size.height});
    ui.settle(1s);
    ui.tap(byId("MergeRecordingInfoButton"));
    ui.settle(1s);
    EXPECT_FALSE(screen->overlayView()->isHidden());
    EXPECT_EQ(screen->infoViewHeightConstraint()->constant(), 585);
    EXPECT_EQ(screen->infoTitleLabel()->text(), "label.merge_info_title");
    EXPECT_EQ(screen->infoSubtitleLabel()->text(), "label.merge_info_subtitle");
    auto table = screen->infoTableView();
    // The merge explanation has six rows in a panel of 585 points. Its fifth row, index 4, is the
    // one with a second picture, and its last row is 70 points high.
    ASSERT_EQ(table->numberOfRows(0), 6);
    EXPECT_EQ(table->rectForRow({0, 5}).size.height, 70);
    auto last = std::dynamic_pointer_cast<AutomaticRecordingInfoTableViewCell>(table->cellForRow({0, 5}));
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->model()->isLast);
    EXPECT_EQ(last->model()->title, platform::capitalized("label.merge_call"));
    EXPECT_EQ(last->type(), SelectedInfoType::merge);
    auto twoPictures = std::dynamic_pointer_cast<AutomaticRecordingInfoTableViewCell>(table->cellForRow({0, 4}));
    EXPECT_EQ(twoPictures->model()->secondImageString, "keypadInfoIcon");

    ui.tap(byId("AutomaticRecordingInfoConfirmButton"));
    EXPECT_TRUE(screen->overlayView()->isHidden());
    // Confirming only hides the overlay; the chosen type stays until another explanation is
    // opened.
    EXPECT_EQ(screen->selectedInfoType, SelectedInfoType::merge);

    ui.scroll(byId("AutomaticRecordingInfoButton"), {0, 0});
    ui.settle(1s);
    ui.tap(byId("AutomaticRecordingInfoButton"));
    ui.settle(1s);
    // The automatic explanation has no subtitle and only four rows, so its panel is lower, 498
    // points. The last row is 78 points high here, and the second picture moves to index 2.
    EXPECT_EQ(screen->infoViewHeightConstraint()->constant(), 498);
    EXPECT_EQ(screen->infoSubtitleLabel()->text(), "");
    EXPECT_EQ(screen->infoTitleLabel()->text(), "label.acr_info_title");
    ASSERT_EQ(table->numberOfRows(0), 4);
    EXPECT_EQ(table->rectForRow({0, 3}).size.height, 78);
    auto third = std::dynamic_pointer_cast<AutomaticRecordingInfoTableViewCell>(table->cellForRow({0, 2}));
    EXPECT_EQ(third->model()->secondImageString, "keypadInfoIcon");
    EXPECT_EQ(third->type(), SelectedInfoType::automatic);
    const auto events = test::trackedEvents();
    EXPECT_EQ(test::countOf(events, "3_ways_Conference_Call_More_Info"), 1);
    EXPECT_EQ(test::countOf(events, "Automatic_Call_Recording_Toggle_More_Info"), 1);
}

// A minimal tutorial for the test. It is both a view controller, so it can be presented, and an
// AutomaticRecordingTutorial, so the settings can tell it where it was opened from.
class TutorialScreen : public ui::ViewController, public AutomaticRecordingTutorial {};

TEST_F(AutomaticRecordingSettingsTest, TheTutorialStripPlaysTheAutomaticScenesOrLogsItsAbsence) {
    open();
    // The capture starts after the screen has opened, so the comparison with exactly one line
    // covers only what the tap on the strip prints.
    platform::console::Capture capture;
    ui.tap(byId("AutomaticRecordingTutorialStrip"));
    ui.settle(1s);
    EXPECT_EQ(capture.texts(), std::vector<std::string>{std::string(
                                   AutomaticRecordingSettingsViewController::tutorialMissingLine)});
    EXPECT_EQ(screen->presentedViewController(), nullptr);

    // Registered only now, because the first half needs the storyboard to be absent. The registry
    // is shared, so the name is removed again at the end; otherwise a later test would find it.
    ui::Storyboard::registerStoryboard("Tutorial", {}, {{"tutorial", [] { return std::make_shared<TutorialScreen>(); }}});
    ui.tap(byId("AutomaticRecordingTutorialStrip"));
    ui.settle(1s);
    // The tutorial is looked for on the window's root, which is the navigation controller around
    // the settings.
    auto tutorial = std::dynamic_pointer_cast<TutorialScreen>(
        window->rootViewController()->presentedViewController());
    ASSERT_TRUE(tutorial) << ui.screen();
    EXPECT_TRUE(tutorial->shownFromACRSettings);
    EXPECT_EQ(tutorial->modalPresentationStyle, ui::ModalPresentationStyle::overFullScreen);
    ui::Storyboard::unregister("Tutorial");
}

}  // namespace
