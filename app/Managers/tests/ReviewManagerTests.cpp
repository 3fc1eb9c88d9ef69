// The store-review rules: counters in user defaults, the two remote tables
// (thresholds reached at or above, a table with one non-integer ignored
// whole), the platform prompt before the custom chain, the explicit request
// by UI-test flag, custom flag, lockdown and earlier review, and the launch
// counting of the how-are-you-enjoying chain.
#include <gtest/gtest.h>

#include "ManagersTestSupport.hpp"
#include "QuorvoApp/LockdownManager.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoManagers/ReviewManager.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "platform/app/Application.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/services/Leanplum.hpp"
#include "platform/services/SDKCallLog.hpp"
#include "platform/services/StoreReviewController.hpp"
#include "platform/uikit/Storyboard.hpp"
#include "platform/uikit/Window.hpp"

namespace quorvo::managers {
namespace {

using namespace std::chrono_literals;
using platform::PropertyList;
using platform::services::SDKCallLog;
using platform::services::StoreReviewController;

// Builds a dictionary from names to values, the shape of both the remote tables and the stored
// counters. The values are property lists and not integers, so a test can also put in a text or a
// real number to spoil a table.
PropertyList table(std::initializer_list<std::pair<const std::string, PropertyList>> entries) {
    return PropertyList(PropertyList::Dictionary(entries.begin(), entries.end()));
}

// The tests drive the managers from outside: remote installs the configuration, track sends
// events, and the outcome is read from user defaults, the count of platform prompts and
// chainsShown. Delays run on the World's clock, so nothing that is scheduled shows until a test
// advances it.
class ReviewRules : public ::testing::Test {
protected:
    // The empty configuration means that a test starts without thresholds until it sets its own.
    // The presenter captures this fixture, so each SetUp installs a new one; it counts the
    // showings in place of real screens.
    void SetUp() override {
        test::writeMainBundle(world, R"({"CFBundleShortVersionString":"2.4.0","App Store URL":"https://apps.example/app/id1"})");
        remote({});
        QvoReviewManager::setChainPresenter([this](QvoReviewManager&) { ++chainsShown; });
    }
    void remote(RemoteConfiguration configs) { CorvaneManager::setShared(CorvaneManager::holding(std::move(configs))); }
    // A missing dictionary and a missing name both read as 0. A name that is present must hold an
    // integer, because the result of get_if is dereferenced at once.
    std::int64_t counter(const std::string& name) const {
        auto stored = defaults->dictionary(ReviewManager::keyReviewkitTriggeredEvents);
        if (!stored || !stored->contains(name)) return 0;
        return *stored->at(name).get_if<std::int64_t>();
    }
    void track(AnalyticsEvent event, int times = 1) {
        for (int i = 0; i < times; ++i) ReviewManager::shared()->track(event);
    }
    // The list grows during a test, so the callers compare its size before and after a call or
    // look at its last entry.
    std::vector<std::string> opened() const {
        std::vector<std::string> urls;
        for (const auto& url : platform::app::Application::shared()->openedURLs()) urls.push_back(url.absoluteString());
        return urls;
    }

    platform::test::World world;
    std::shared_ptr<platform::UserDefaults> defaults = platform::UserDefaults::standard();
    int chainsShown = 0;
};

TEST_F(ReviewRules, EventsAreCountedAndTheDefaultTablesAskForNothing) {
    remote(CorvaneManager::defaultConfiguration());
    track(AnalyticsEvent::settingsRate, 3);
    track(AnalyticsEvent::reviewAlertShow);
    // The chain shows after a delay, so time has to pass before a count of 0 proves that none was
    // scheduled.
    world.advance(1s);
    EXPECT_EQ(counter("settings_rate"), 3);
    EXPECT_EQ(counter("review_alert_show"), 1);
    EXPECT_EQ(StoreReviewController::reviewRequests(), 0);
    EXPECT_EQ(chainsShown, 0);

    // Counters of another shape start afresh with the event at 1.
    for (const auto& bad : {PropertyList("3"), table({{"settings_rate", PropertyList("x")}})}) {
        defaults->set(bad, ReviewManager::keyReviewkitTriggeredEvents);
        track(AnalyticsEvent::settingsRate);
        // The whole dictionary is compared, not one counter, so remains of the unusable value
        // would fail too.
        EXPECT_EQ(*defaults->dictionary(ReviewManager::keyReviewkitTriggeredEvents),
                  (PropertyList::Dictionary{{"settings_rate", PropertyList(1)}}));
    }
}

TEST_F(ReviewRules, ThePlatformPromptIsAskedFromTheThresholdOnAndTheChainFromItsOwn) {
    // The two thresholds differ, so that the prompt and the chain can be told apart: the prompt is
    // due from count 2, the chain from count 4.
    remote({{"trigger_events", table({{"settings_rate", PropertyList(2)}})},
            {"custom_review_trigger_events", table({{"settings_rate", PropertyList(4)}})}});
    std::vector<int> prompts;
    for (int n = 1; n <= 5; ++n) {
        track(AnalyticsEvent::settingsRate);
        prompts.push_back(StoreReviewController::reviewRequests());
    }
    // Count 1 is below 2 and asks for nothing; counts 2, 3, 4 and 5 ask once each. Reaching the
    // threshold therefore does not use the prompt up.
    EXPECT_EQ(prompts, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(defaults->boolValue(SettingsManager::keyDidShowRate));

    // The chain is scheduled 0.6 s after counts 4 and 5, and shows once.
    EXPECT_EQ(chainsShown, 0);
    // The two steps of 599 ms and 1 ms fix the delay exactly. No time passes between the events,
    // so the chains scheduled at counts 4 and 5 fall due together and one of them is shown.
    world.advance(599ms);
    EXPECT_EQ(chainsShown, 0);
    world.advance(1ms);
    EXPECT_EQ(chainsShown, 1);
    world.advance(1s);
    EXPECT_EQ(chainsShown, 1);
    EXPECT_TRUE(defaults->boolValue(QvoReviewManager::didShowCustomReview));
    // The platform prompt of a call comes before the chain it schedules.
    const auto calls = SDKCallLog::calls();
    const auto firstTrack = std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.sdk == "Leanplum"; });
    ASSERT_NE(firstTrack, calls.end());  // "review_alert_show" tracked when the chain started
    // The prompts of counts 2 to 5 must all stand in the log before the first tracked event, the
    // last of them included.
    EXPECT_EQ(std::count_if(calls.begin(), firstTrack, [](const auto& c) { return c.sdk == "StoreReview"; }), 4);
}

TEST_F(ReviewRules, AMalformedTableIsIgnoredWholeAndNamesMatchExactly) {
    struct Case {
        PropertyList triggers;
        int prompts;
    };
    // In the rows without a prompt, a text spoils the good entry beside it, 1.0 is a real number
    // and not an integer, the name differs in case, and an array is no dictionary. In the last two
    // rows the first count, 1, is already above 0 and -3.
    const Case cases[] = {
        {table({{"settings_rate", PropertyList(1)}, {"main_settings", PropertyList("2")}}), 0},
        {table({{"settings_rate", PropertyList(1.0)}}), 0},
        {table({{"Settings_Rate", PropertyList(1)}}), 0},
        {PropertyList(PropertyList::Array{PropertyList("settings_rate")}), 0},
        {table({{"settings_rate", PropertyList(0)}}), 1},   // 0 or less fires at once
        {table({{"settings_rate", PropertyList(-3)}}), 1},
    };
    for (const auto& c : cases) {
        // Clearing the counters makes the event count 1 in each case. Clearing the flag lets the
        // chain show again, as a chain shown in one case would hold it back in the next.
        defaults->removeObject(ReviewManager::keyReviewkitTriggeredEvents);
        defaults->removeObject(QvoReviewManager::didShowCustomReview);
        // Both tables get the same content, so the one expected number holds for the prompts and
        // for the chain.
        remote({{"trigger_events", c.triggers}, {"custom_review_trigger_events", c.triggers}});
        chainsShown = 0;
        // The number of requests keeps growing through the loop, so a case is judged by the
        // difference.
        const int before = StoreReviewController::reviewRequests();
        track(AnalyticsEvent::settingsRate);
        world.advance(1s);
        EXPECT_EQ(StoreReviewController::reviewRequests() - before, c.prompts) << SDKCallLog::describe(c.triggers);
        EXPECT_EQ(chainsShown, c.prompts) << SDKCallLog::describe(c.triggers);
    }
}

class ReviewRequest : public ReviewRules {
protected:
    /// A lockdown state stored for the running version, or none known.
    void lockdown(std::optional<bool> lockedDown) {
        // The version equals the one SetUp writes to the bundle, which ties the stored state to
        // the running app. A stored Boolean cannot say "unknown": nullopt is stored as false, and
        // the member assigned last carries the difference.
        defaults->set(PropertyList("2.4.0"), app::LockdownManager::versionKey);
        defaults->set(PropertyList(lockedDown.value_or(false)), app::LockdownManager::isLockedDownKey);
        app::LockdownManager::shared()->isLockedDown = lockedDown;
    }
    void reviewedBefore(bool reviewed) {
        // The earlier review is of 2.3.0 while 2.4.0 is running, so the cases show that a review
        // of a previous version counts as well.
        defaults->set(reviewed ? std::optional(PropertyList("2.3.0")) : std::nullopt, ReviewManager::keyLastReviewedVersion);
    }

    std::shared_ptr<platform::ui::Window> window = std::make_shared<platform::ui::Window>();
};

TEST_F(ReviewRequest, TheAnswerDependsOnTheCustomFlagTheLockdownAndAnEarlierReview) {
    enum class Outcome { storePage, platformPrompt, dialog, nothing };
    struct Case {
        bool custom;
        std::optional<bool> lockedDown;
        bool reviewed;
        Outcome outcome;
    };
    // An unknown lockdown acts like a locked one: custom requests open the store page, the others
    // ask the platform, whatever was reviewed. When unlocked, a first request shows the dialog
    // with either flag; after a review, a custom request opens the store page and a plain one does
    // nothing.
    const Case cases[] = {
        {true, std::nullopt, false, Outcome::storePage},  {true, true, false, Outcome::storePage},
        {true, false, true, Outcome::storePage},          {true, false, false, Outcome::dialog},
        {false, std::nullopt, false, Outcome::platformPrompt}, {false, true, true, Outcome::platformPrompt},
        {false, false, true, Outcome::nothing},           {false, false, false, Outcome::dialog},
    };
    platform::ui::Storyboard::registerStoryboard(ReviewManagerViewController::storyboardName,
                                                 [] { return std::make_shared<ReviewManagerViewController>(); });
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "custom " << c.custom << " locked "
                                        << (c.lockedDown ? (*c.lockedDown ? "yes" : "no") : "unknown") << " reviewed "
                                        << c.reviewed);
        // A new manager in each case starts without a dialog. The shared one would keep the dialog
        // of an earlier case and make the null check below meaningless.
        auto review = std::make_shared<ReviewManager>();
        lockdown(c.lockedDown);
        reviewedBefore(c.reviewed);
        const auto openedBefore = opened().size();
        const auto promptsBefore = StoreReviewController::reviewRequests();
        review->requestReview(c.custom, "social buttons");
        // All three traces are checked for every case, so an outcome also rules out the others,
        // and "nothing" means that none of them is left.
        EXPECT_EQ(opened().size() - openedBefore, c.outcome == Outcome::storePage ? 1u : 0u);
        EXPECT_EQ(StoreReviewController::reviewRequests() - promptsBefore, c.outcome == Outcome::platformPrompt ? 1 : 0);
        EXPECT_EQ(review->rootViewController != nullptr, c.outcome == Outcome::dialog);
        if (c.outcome == Outcome::dialog) {
            EXPECT_EQ(review->rootViewController->source, "social buttons");
            // Showing the dialog already counts as a review of the running version, which is why
            // reviewedBefore has to set the key again in each case.
            EXPECT_EQ(defaults->string(ReviewManager::keyLastReviewedVersion), "2.4.0");
        }
        if (c.outcome == Outcome::storePage) {
            EXPECT_EQ(opened().back(), "https://apps.example/app/id1");
        }
    }
    // Taken out again so that a test which expects the storyboard to be missing at its start does
    // not find it.
    platform::ui::Storyboard::unregister(ReviewManagerViewController::storyboardName);
}

TEST_F(ReviewRequest, UnderTheUITestArgumentEveryRequestOpensTheMakersSite) {
    test::setLaunchArguments({"--uitesting"});
    // Unlocked and without an earlier review, a request would normally show the dialog; the null
    // rootViewController below shows that the launch argument goes first.
    lockdown(false);
    ReviewManager::shared()->requestReview(true, "x");
    ReviewManager::shared()->requestReview(false, "x");
    EXPECT_EQ(opened(), (std::vector<std::string>{"https://quorvo.app", "https://quorvo.app"}));
    EXPECT_EQ(StoreReviewController::reviewRequests(), 0);
    EXPECT_EQ(ReviewManager::shared()->rootViewController, nullptr);

    test::writeMainBundle(world, R"({"App Store URL":"not a url"})");
    ReviewManager::shared()->requestReview(true, "x");
    EXPECT_EQ(opened().size(), 2u);  // an invalid store address opens nothing
}

TEST_F(ReviewRequest, TheDialogIsPresentedOverTheWindowAndDismissedWhenItFinishes) {
    auto root = std::make_shared<platform::ui::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    ReviewManager::setAppDelegateWindow([this] { return window; });
    lockdown(false);

    auto review = ReviewManager::shared();
    review->showReviewScreen("settings");  // no storyboard: reported, but counted as shown
    EXPECT_TRUE(world.console().contains(std::string(ReviewManager::missingDialogLine)));
    EXPECT_TRUE(review->hasReviewedBefore());

    platform::ui::Storyboard::registerStoryboard(ReviewManagerViewController::storyboardName,
                                                 [] { return std::make_shared<ReviewManagerViewController>(); });
    // The failed attempt above has already set the reviewed mark, yet this call shows the dialog:
    // the check for an earlier review belongs to requestReview and not to showReviewScreen.
    review->showReviewScreen("settings");
    auto dialog = review->rootViewController;
    ASSERT_NE(dialog, nullptr);
    // The delegate is a weak reference and has to be locked, so the dialog does not keep its
    // manager alive.
    EXPECT_EQ(dialog->delegate.lock(), review);
    // The presentation waits 0.3 s: nothing at 299 ms, and at 300 ms the work that is then due
    // runs to its end before the check.
    world.advance(299ms);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    world.advance(1ms);
    world.runUntilIdle();
    EXPECT_EQ(root->presentedViewController(), dialog);
    EXPECT_EQ(dialog->modalPresentationStyle, platform::ui::ModalPresentationStyle::overFullScreen);

    // Plays the dialog's part by telling the delegate that it has finished. The manager then
    // dismisses the dialog and lets go of it; the local variable still holds it.
    dialog->delegate.lock()->reviewManagerViewControllerDidFinish();
    world.advance(1s);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(review->rootViewController, nullptr);
    platform::ui::Storyboard::unregister(ReviewManagerViewController::storyboardName);

    ReviewManager::setAppDelegateWindow(nullptr);
    // Without a source for the window, present writes a line to the console and returns.
    review->present(std::make_shared<platform::ui::ViewController>(), false, nullptr);
    EXPECT_TRUE(world.console().contains(std::string(ReviewManager::missingAppDelegateLine)));
}

TEST_F(ReviewRules, LaunchesAreCountedOnlyWithAStoredAccountAndTheChainStartsOnceAtTheThreshold) {
    remote({{"review_app_launch_count", PropertyList(2)}});
    auto qvo = QvoReviewManager::shared();
    qvo->incrementAppLaunchCount();  // no stored account: not counted
    EXPECT_EQ(defaults->object(QvoReviewManager::keyAppLaunchCount), std::nullopt);
    test::holdAccount("+15555550123", std::nullopt, /*stored=*/true);
    qvo->incrementAppLaunchCount();
    // The second counted launch reaches the threshold of 2 and schedules the chain, which shows
    // 0.6 s later.
    qvo->incrementAppLaunchCount();
    EXPECT_EQ(defaults->integer(QvoReviewManager::keyAppLaunchCount), 2);
    world.advance(600ms);
    EXPECT_EQ(chainsShown, 1);
    EXPECT_TRUE(qvo->isPresented);
    ASSERT_EQ(platform::services::Leanplum::trackedEvents().size(), 1u);
    EXPECT_EQ(platform::services::Leanplum::trackedEvents()[0].name, "review_alert_show");

    // The review reset removes the counter only: counting restarts, the chain stays shown.
    defaults->removeObject(QvoReviewManager::keyAppLaunchCount);
    qvo->incrementAppLaunchCount();
    // The new count reaches 2 again, the very value that started the chain before; the stored mark
    // of the first showing is what holds it back.
    qvo->incrementAppLaunchCount();
    world.advance(1s);
    EXPECT_EQ(defaults->integer(QvoReviewManager::keyAppLaunchCount), 2);
    EXPECT_EQ(chainsShown, 1);
}

TEST_F(ReviewRules, TheChainNeverStartsUnderTheUITestArgumentNorAtAnotherCount) {
    remote({{"review_app_launch_count", PropertyList("1")}});  // not an integer: 0, never reached
    test::holdAccount("+15555550123", std::nullopt, true);
    // The count becomes 1 against a threshold of 0 and nothing starts, whereas 0 in the event
    // tables fires at once.
    QvoReviewManager::shared()->incrementAppLaunchCount();
    world.advance(1s);
    EXPECT_EQ(chainsShown, 0);

    test::setLaunchArguments({"--uitesting"});
    // Asking for the alert directly leaves the launch count out of it. The mark stays unset as
    // well, so a request under the argument does not use up the one showing.
    QvoReviewManager::shared()->showCustomReviewAlert();
    EXPECT_EQ(chainsShown, 0);
    EXPECT_FALSE(defaults->boolValue(QvoReviewManager::didShowCustomReview));
}

}  // namespace
}  // namespace quorvo::managers
