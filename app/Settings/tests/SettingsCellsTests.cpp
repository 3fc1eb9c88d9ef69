// The settings screen's own cells: the tutorial row and its hidden
// developer switch, the social buttons (thirds, icons, the three taps and
// the rate button's reset), and the plain text row.
#include "SettingsTestSupport.hpp"

#include "QuorvoApp/DeveloperModeManager.hpp"
#include "QuorvoApp/LockdownManager.hpp"
#include "QuorvoManagers/ReviewManager.hpp"
#include "QuorvoSettings/SettingsViews.hpp"
#include "platform/app/Application.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/Nib.hpp"
#include "platform/uikit/TouchInjector.hpp"
#include "platform/uikit/UIEffectLog.hpp"

namespace quorvo::settings::test {
namespace {

using namespace std::chrono_literals;
using platform::PropertyList;

// Adds a staging address to the app's info, which the developer switch needs as its target. Most
// tests open the whole settings screen; the layout and text row tests load their views alone.
class SettingsCells : public SettingsFlowTest {
protected:
    void SetUp() override {
        SettingsFlowTest::SetUp();
        info["DEV API URL"] = "https://staging.quorvo.example";
        writeInfo();
    }
    // An empty result means that no mode was ever stored, which the tests take as "not switched".
    static std::optional<std::string> storedMode() {
        return platform::UserDefaults::standard()->string(app::DeveloperModeManager::keyIsDeveloperModeEnabled);
    }
    // The switch shows in four places: the stored mode, the base URL in use, the banner's text and
    // the tagged view in the window. All must agree, so a switch carried out by half fails.
    bool staged() {
        return storedMode() == std::optional<std::string>("staging") &&
               root->apiBaseURL() == "https://staging.quorvo.example" &&
               ui.exists(byText(TutorialTableViewCell::stagingBanner)) &&
               window->viewWithTag(app::DeveloperModeManager::developerViewTag) != nullptr;
    }
    // Gives the middle of the element in window coordinates, as the touch injector takes them.
    // Touches sent by hand can stay down while a test checks the state; ui.longPress also lifts
    // the finger.
    ui::Point centre(const char* id) {
        auto& view = ui.element(byId(id));
        return view.convert(ui::Point{view.bounds().width() / 2, view.bounds().height() / 2}, nullptr);
    }
    std::vector<std::string> opened() {
        std::vector<std::string> out;
        for (const auto& url : platform::app::Application::shared()->openedURLs()) out.push_back(url.absoluteString());
        return out;
    }
};

// The switch falls due at 10.5 seconds: half a second until the press is recognised and ten
// seconds of counting. 10.4 seconds are just too short, and two such holds together, 20.8 seconds,
// would do if the count were carried over.
TEST_F(SettingsCells, HoldingTheTutorialRowTenSecondsSwitchesToStagingWhileTheFingerIsDown) {
    openSettings();
    EXPECT_EQ(root->apiBaseURL(), sandbox->baseURL());
    // Shorter holds change nothing, and each press counts from zero again.
    // The press is recognised after half a second; the count starts then.
    ui.longPress(byId("SettingsTutorialTableViewCell"), 10400ms);
    ui.longPress(byId("SettingsTutorialTableViewCell"), 10400ms);
    EXPECT_FALSE(storedMode());
    EXPECT_EQ(root->apiBaseURL(), sandbox->baseURL());

    const auto at = centre("SettingsTutorialTableViewCell");
    // The same 10.4 seconds again, this time with the finger kept down, so the missing 100 ms
    // complete the hold.
    ui::TouchInjector::begin(at);
    ui.advance(10400ms);
    EXPECT_FALSE(storedMode());
    ui.advance(100ms);
    ui.runUntilIdle();
    EXPECT_TRUE(staged()) << ui.screen();
    // Holding on and then letting go must neither switch back nor count as a tap that opens the
    // tutorial.
    ui.advance(5s);
    ui::TouchInjector::end(at);
    ui.settle();
    EXPECT_EQ(storedMode(), std::optional<std::string>("staging"));
    EXPECT_EQ(window->topmostPresentedViewController()->className(), "SettingsNavigationController");
}

TEST_F(SettingsCells, ACancelledPressStopsCounting) {
    openSettings();
    const auto at = centre("SettingsTutorialTableViewCell");
    ui::TouchInjector::begin(at);
    // Recognised at 0.5 s, the press is counted at 1.5, 2.5, 3.5, 4.5 and 5.5 s; the sixth count
    // would come at 6.5 s.
    ui.advance(6s);
    ui::TouchInjector::cancel();  // the system takes the touch away
    // 16 seconds in all, so a timer that had survived the cancel would have reached ten.
    ui.advance(10s);
    ui.runUntilIdle();
    EXPECT_FALSE(storedMode());
    // Holds the cell as a shared pointer of its own class, so that its timer and counter can be
    // read.
    auto cell = std::dynamic_pointer_cast<TutorialTableViewCell>(
        std::static_pointer_cast<ui::View>(ui.element(byId("SettingsTutorialTableViewCell")).shared_from_this()));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->timer, nullptr);
    EXPECT_EQ(cell->longPressCounter, 5);  // recognised at 0.5 s, then five seconds counted
}

TEST_F(SettingsCells, TappingTheTutorialRowCallsItsHandlerOnceWithoutHighlight) {
    openSettings();
    auto& cell = dynamic_cast<TutorialTableViewCell&>(ui.element(byId("SettingsTutorialTableViewCell")));
    int calls = 0;
    // Replaces the handler set by the settings screen, so the tap is only counted.
    cell.onSelected = [&] { ++calls; };
    const auto background = cell.backgroundColor();
    // A row normally changes its look when highlighted; this one has to keep its background.
    cell.setHighlighted(true, false);
    EXPECT_EQ(cell.backgroundColor(), background);
    ui.tap(byId("SettingsTutorialTableViewCell"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cell.title->text(), "How to record calls with Quorvo");
}

TEST_F(SettingsCells, SocialButtonsShareTheWidthInThirdsAndDropAllIconsWhenOneDoesNotFit) {
    registerSettingsViewFiles();
    auto buttons = std::make_shared<SocialButtonsView>(ui::Rect{0, 0, 375, 60});
    // One letter per button from left to right: "i" with an icon, "-" without.
    auto icons = [&] {
        std::string shown;
        for (auto* b : {buttons->facebookButton.get(), buttons->twitterButton.get(), buttons->rateButton.get()})
            shown += b->imageView->isHidden() ? "-" : "i";
        return shown;
    };
    buttons->layoutIfNeeded();
    EXPECT_EQ(icons(), "iii");
    EXPECT_EQ(buttons->facebookButton->label->text(), "Like");
    EXPECT_EQ(buttons->rateButton->accessibilityIdentifier(), "SocialRateButton");
    // A third of 375 points is 125, the most that a button may take.
    for (auto* b : {buttons->facebookButton.get(), buttons->twitterButton.get(), buttons->rateButton.get()})
        EXPECT_LE(b->frame().width(), 125);
    EXPECT_EQ(buttons->constraintRateButtonWidth->constant(), buttons->rateButton->frame().width());

    // "Follow" and its icon do not fit into a third of 150 points; the
    // others would, but all three lose their icons.
    buttons->setFrame({0, 0, 150, 60});
    // A third is now 50 points. The icons are dropped together, so the three buttons keep one
    // look.
    buttons->layoutIfNeeded();
    EXPECT_EQ(icons(), "---");
    // Back at the old width the icons return: the choice is made anew with each layout and is not
    // remembered.
    buttons->setFrame({0, 0, 375, 60});
    buttons->layoutIfNeeded();
    EXPECT_EQ(icons(), "iii");
}

TEST_F(SettingsCells, TheThreeButtonsOpenTheirPagesAndRateAsksForAReview) {
    openSettings();
    ui.tap(byId("SocialFacebookButton"));
    ui.tap(byId("SocialTwitterButton"));
    EXPECT_EQ(opened(), (std::vector<std::string>{"https://www.facebook.com/quorvo.app", "https://twitter.com/quorvoapp"}));

    // One address is missing and the other is a number instead of a text; both have to count as no
    // address.
    info.erase("Facebook Like URL");
    info["Twitter Follow URL"] = 7;
    writeInfo();
    clearAnalytics();
    ui.tap(byId("SocialFacebookButton"));
    ui.tap(byId("SocialTwitterButton"));
    // The two pages opened before are still the only ones.
    EXPECT_EQ(opened().size(), 2u);
    EXPECT_TRUE(analytics().empty());  // nothing opened, nothing reported

    // Lockdown not known yet: rate opens the store page.
    ui.tap(byId("SocialRateButton"));
    // This fixture sets no lockdown values, so the state is unknown here and no rating dialog
    // appears.
    EXPECT_EQ(opened().back(), "https://apps.apple.com/app/id6400000001");
    EXPECT_EQ(analytics(), (std::vector<std::string>{"event settings_rate"}));
}

TEST_F(SettingsCells, HoldingRateThreeSecondsResetsTheReviewMemoryWithAHeavyHaptic) {
    auto defaults = platform::UserDefaults::standard();
    // Fills three memories so that the test can tell which of them the hold clears: the reviewed
    // version and the launch count go, the flag for the custom alert stays.
    defaults->set(PropertyList("1.0"), managers::ReviewManager::keyLastReviewedVersion);
    defaults->set(PropertyList(4LL), managers::QvoReviewManager::keyAppLaunchCount);
    defaults->set(PropertyList(true), managers::QvoReviewManager::didShowCustomReview);
    openSettings();
    // Opening the screen may have left records of its own; from here on only the hold counts.
    ui::UIEffectLog::clear();
    // Half a second more than the three seconds, so the reset comes while the finger is still
    // down.
    ui.longPress(byId("SocialRateButton"), 3500ms);
    EXPECT_FALSE(defaults->object(managers::ReviewManager::keyLastReviewedVersion));
    EXPECT_FALSE(defaults->object(managers::QvoReviewManager::keyAppLaunchCount));
    EXPECT_TRUE(defaults->boolValue(managers::QvoReviewManager::didShowCustomReview));  // the once-only flag stays
    const auto haptics = ui::UIEffectLog::records("haptic.impact");
    // Exactly one record: the haptic marks the reset and is not repeated for the rest of the hold.
    ASSERT_EQ(haptics.size(), 1u);
    EXPECT_EQ(haptics[0].field("style"), "heavy");
    EXPECT_TRUE(opened().empty());  // releasing does not start a rating
}

TEST_F(SettingsCells, TheTextRowHidesItsSeparatorAndFollowsTheTextSize) {
    registerSettingsViewFiles();
    // Takes the first top-level object of the nib; the cast gives null if that is not a text row.
    auto cell = std::dynamic_pointer_cast<TextTableViewCell>(ui::Nib::load(TextTableViewCell::nibName).at(0));
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->label->text().size());
    EXPECT_EQ(cell->selectionStyle, ui::TableViewCellSelectionStyle::none);
    ASSERT_TRUE(cell->separatorInset);
    // An inset this large pushes the separator's start past the row's right edge, which hides it
    // for this row alone.
    EXPECT_EQ(cell->separatorInset->left, 9999);
    // The preferred font of the body style, not a fixed size, is what lets the row follow the
    // user's text size.
    EXPECT_EQ(cell->label->font(), ui::Font::preferredFont(ui::TextStyle::body));
}

}  // namespace
}  // namespace quorvo::settings::test
