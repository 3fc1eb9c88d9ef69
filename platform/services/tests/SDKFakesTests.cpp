// The engagement, search-ads and store-review fakes: answers on the pool as
// scripted, and one ordered call log across the SDKs that a reset empties.
#include <gtest/gtest.h>

#include "platform/core/PermissionPrompts.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/core/WorldPaths.hpp"
#include "platform/services/FacebookSettings.hpp"
#include "platform/services/FirebaseApp.hpp"
#include "platform/services/Lokalise.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/BundleStrings.hpp"

#include <filesystem>
#include <fstream>
#include "platform/services/UserNotifications.hpp"
#include "platform/services/ADClient.hpp"
#include "platform/services/Adjust.hpp"
#include "platform/services/AppsFlyerLib.hpp"
#include "platform/services/Leanplum.hpp"
#include "platform/services/SDKCallLog.hpp"
#include "platform/services/StoreReviewController.hpp"
#include "platform/testing/World.hpp"

using namespace platform;
using namespace platform::services;

// Drives the SDK fakes the way an app would, through static functions and shared objects, and
// checks what comes back. Answers to requests are queued rather than given inside the call, so a
// test makes its call, lets world.runUntilIdle() drain the work, and then reads what its handler
// pushed into a local vector. The fakes' state belongs to the process, not to a local object,
// which is why some tests call runResetHooks() midway to compare the state before and after. Calls
// to several SDKs also land in one shared log, which tests read whole or filtered by SDK name.
TEST(SDKFakes, LeanplumStartsOnlyWithAnAppIdAndAnswersEveryHandlerOnThePool) {
    test::World world;
    std::vector<bool> answers;
    // Registered once and kept for later starts: the second start below appends to the same vector
    // without registering again.
    Leanplum::onStartResponse([&](bool ok) { answers.push_back(ok); });
    // No app id has been set yet, so this start is answered with false.
    Leanplum::start(std::nullopt, {});
    EXPECT_TRUE(answers.empty());  // the reply comes later, from the SDK's thread
    world.runUntilIdle();
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_FALSE(Leanplum::hasStarted());

    Leanplum::setAppId("app", "key");
    Leanplum::start("+1555", {{"email", PropertyList("a@b.c")}});
    world.runUntilIdle();
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    EXPECT_TRUE(Leanplum::hasStarted());
    EXPECT_EQ(Leanplum::userId(), "+1555");
    // The refused start counts as well as the successful one.
    EXPECT_EQ(Leanplum::startCount(), 2);

    runResetHooks();
    // The id is given again so that the failure below can come only from setStartSucceeds(false),
    // not from a missing id.
    Leanplum::setAppId("app", "key");
    Leanplum::setStartSucceeds(false);
    Leanplum::start(std::nullopt, {});
    world.runUntilIdle();
    EXPECT_FALSE(Leanplum::hasStarted());
}

TEST(SDKFakes, SearchAdsAnswersFollowTheScriptAndTheLastOneRepeats) {
    test::World world;
    std::vector<long> codes;  // -1 for details
    // Drains the queue before returning, so each answer is in codes before the next request goes
    // out and the order of codes is the order of asking.
    auto ask = [&] {
        ADClient::shared().requestAttributionDetails([&](auto details, auto error) {
            // Exactly one of the two is set: a reply with both, or with neither, fails here.
            EXPECT_NE(details.has_value(), error.has_value());
            codes.push_back(error ? error->code() : -1);
            if (error) {
                EXPECT_EQ(error->domain(), ADClient::errorDomain);
            }
        });
        world.runUntilIdle();
    };
    // Asked before anything is scripted, so this shows the default reply, which carries details
    // and is recorded as -1.
    ask();
    // Two scripted answers serve three requests: the first gives code 0, the second gives 1, and
    // the third request finds the script at its end and gets 1 again.
    ADClient::scriptAnswers({ADClient::Answer::failure(ADClient::errorUnknown),
                             ADClient::Answer::failure(ADClient::errorLimitAdTracking)});
    ask();
    ask();
    ask();
    EXPECT_EQ(codes, (std::vector<long>{-1, 0, 1, 1}));
    EXPECT_EQ(ADClient::requests(), 4);
}

TEST(SDKFakes, OneCallLogKeepsTheOrderAcrossSDKsUntilAReset) {
    test::World world;
    Leanplum::track("call_recording_button", {{"LDTrackID", PropertyList("T1")}, {"n", PropertyList(2)}});
    StoreReviewController::requestReview();
    Adjust::trackEvent(ADJEvent("q7vzt2"));
    const auto calls = SDKCallLog::calls();
    // Stops the test on a wrong count, since the lines below index up to calls[2].
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].text(), R"(Leanplum.track("call_recording_button", {"LDTrackID": "T1", "n": 2}))");
    EXPECT_EQ(calls[1].text(), "StoreReview.requestReview()");
    EXPECT_EQ(calls[2].text(), R"(Adjust.trackEvent("q7vzt2", {}))");
    // The filter takes the name printed before the dot in the call's text, not the C++ class name.
    EXPECT_EQ(SDKCallLog::calls("StoreReview").size(), 1u);
    EXPECT_EQ(StoreReviewController::reviewRequests(), 1);
    runResetHooks();
    EXPECT_TRUE(SDKCallLog::calls().empty());
    // The controller's own counter is separate from the log, so the reset has to clear both.
    EXPECT_EQ(StoreReviewController::reviewRequests(), 0);
}

TEST(SDKFakes, TheCallLogNeverShowsTheSDKKeysItWasGiven) {
    test::World world;
    Leanplum::setAppId("lp-app", "lp-production-secret");
    AppsFlyerLib::shared().setAppsFlyerDevKey("af-dev-secret");
    // The getters still return the keys in full: hiding them applies to the log's text, not to the
    // stored values.
    EXPECT_EQ(Leanplum::productionKey(), "lp-production-secret");
    EXPECT_EQ(AppsFlyerLib::shared().appsFlyerDevKey(), "af-dev-secret");

    std::string printed;
    for (const auto& call : SDKCallLog::calls()) printed += call.text() + "\n";
    // Both keys contain the word "secret", so one search over the joined text covers them. The app
    // id is not hidden and is expected in the next check.
    EXPECT_EQ(printed.find("secret"), std::string::npos) << printed;
    // Shows that the calls were logged at all; without this and the next check an empty log would
    // pass the search above.
    EXPECT_NE(printed.find("Leanplum.setAppId(\"lp-app\", "), std::string::npos) << printed;
    EXPECT_NE(printed.find("AppsFlyer.setAppsFlyerDevKey("), std::string::npos) << printed;
}

TEST(SDKFakes, TheCallLogKeepsEachValueOnOneLineWithEveryControlCharacterEscaped) {
    // Pairs a raw value with the text expected for it, quotes included. The value with a NUL
    // passes its length, 9, because a string built from the pointer alone would end after "nul".
    // The bytes of the accented letter are no control characters and pass through unescaped.
    const struct {
        std::string value;
        std::string shown;
    } cases[] = {
        {"a\"b\\c", R"("a\"b\\c")"},
        {"line\nfeed", R"("line\nfeed")"},
        {"carriage\rreturn\ttab", R"("carriage\rreturn\ttab")"},
        {std::string("nul\0bell\a", 9), R"("nul\u0000bell\u0007")"},
        {"\x1b[2Jesc", R"("\u001b[2Jesc")"},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SDKCallLog::describe(PropertyList(c.value)), c.shown);
        // Dictionary keys go through the same escaping as values: the key with a line feed prints
        // as {"line\nfeed": 1}, still on one line.
        EXPECT_EQ(SDKCallLog::describe(PropertyList::Dictionary{{c.value, PropertyList(1)}}), "{" + c.shown + ": 1}");
    }
}

TEST(SDKFakes, TheCallLogKeepsOnlyTheNewestCalls) {
    test::World world;
    // The indices run from 0 to maxCalls + 4, five more than the log holds, so call0 to call4 are
    // dropped and call5 becomes the oldest.
    for (std::size_t i = 0; i < SDKCallLog::maxCalls + 5; ++i) SDKCallLog::record("Fake", "call" + std::to_string(i));
    const auto calls = SDKCallLog::calls();
    ASSERT_EQ(calls.size(), SDKCallLog::maxCalls);
    EXPECT_EQ(calls.front().method, "call5");
    EXPECT_EQ(calls.back().method, "call" + std::to_string(SDKCallLog::maxCalls + 4));
    EXPECT_EQ(SDKCallLog::calls("Fake").size(), SDKCallLog::maxCalls);
}

// Installed alerts (the host): the notification prompt waits for the user,
// whose answer sets the status and reaches the completion once.
TEST(SDKFakes, AnInteractiveNotificationPromptWaitsForTheUsersAnswer) {
    test::World world;
    auto& center = UserNotificationCenter::current();
    PermissionPrompts::setInteractive(true);
    std::vector<bool> granted;
    center.requestAuthorization(NotificationOptions::alert, [&](bool g, std::optional<Error>) { granted.push_back(g); });
    // Draining the queue here shows that the missing answer is held back for the user and is not
    // just work that has yet to run.
    world.runUntilIdle();
    EXPECT_TRUE(granted.empty());
    EXPECT_EQ(center.promptsShown(), 1);
    ASSERT_EQ(PermissionPrompts::waiting().size(), 1U);
    EXPECT_EQ(PermissionPrompts::waiting().front().name, "notifications");
    // Prompts are answered by name, and the result is true because one with this name is waiting.
    EXPECT_TRUE(PermissionPrompts::answer("notifications", PermissionAnswer::deny));
    world.runUntilIdle();
    EXPECT_EQ(granted, std::vector<bool>{false});
    EXPECT_EQ(center.authorizationStatus(), AuthorizationStatus::denied);
    // Decided: no prompt, the stored answer at once.
    center.requestAuthorization(NotificationOptions::alert, [&](bool g, std::optional<Error>) { granted.push_back(g); });
    world.runUntilIdle();
    // The second false comes from the stored denial, as nobody answered a prompt for it.
    EXPECT_EQ(granted, (std::vector<bool>{false, false}));
    EXPECT_TRUE(PermissionPrompts::waiting().empty());
}

// The answer is the installation's: kept in the app container, read back
// when that container is used again (a later launch), while another
// container starts not determined; a damaged file asks again, and a reset
// (an erased device) forgets it.
TEST(SDKFakes, TheNotificationAuthorisationIsKeptPerContainer) {
    test::World world;
    auto& center = UserNotificationCenter::current();
    center.scriptAuthorizationAnswer(true);
    center.requestAuthorization(NotificationOptions::alert, [](bool, std::optional<Error>) {});
    world.runUntilIdle();
    ASSERT_EQ(center.authorizationStatus(), AuthorizationStatus::authorized);
    ASSERT_EQ(center.promptsShown(), 1);

    // A copy of the paths, needed to switch back to this container twice below.
    const auto first = worldPaths();
    auto other = first;
    // A sibling of the first container rather than a folder inside it, so the two share no files.
    other.containerRoot = first.containerRoot.parent_path() / "another-container";
    setWorldPaths(other);
    // The center is the same object throughout; its status follows the container in use.
    EXPECT_EQ(center.authorizationStatus(), AuthorizationStatus::notDetermined);
    // Gives the second container a different decision, so that a status leaking between the two
    // would show in either direction.
    center.setAuthorizationStatus(AuthorizationStatus::denied);
    setWorldPaths(first);
    EXPECT_EQ(center.authorizationStatus(), AuthorizationStatus::authorized) << "read back from the container";
    center.requestAuthorization(NotificationOptions::alert, [](bool, std::optional<Error>) {});
    world.runUntilIdle();
    EXPECT_EQ(center.promptsShown(), 1) << "no prompt once decided";
    setWorldPaths(other);
    EXPECT_EQ(center.authorizationStatus(), AuthorizationStatus::denied);

    // Replaces the stored file with JSON that lacks its closing brace. This happens while the
    // other container is in use, so switching back has to read the damaged file. The temporary
    // stream closes at the end of the statement, which puts the text on disk before that read.
    std::ofstream(first.containerRoot / "Library" / "UserNotifications" / "authorization.json", std::ios::trunc)
        << "{\"authorization\": 3";
    setWorldPaths(first);
    EXPECT_EQ(center.authorizationStatus(), AuthorizationStatus::notDetermined);
    // Sets a decision first, so that the reset has something to forget; the status was already
    // notDetermined before this line.
    center.setAuthorizationStatus(AuthorizationStatus::authorized);
    center.reset();
    EXPECT_EQ(center.authorizationStatus(), AuthorizationStatus::notDetermined);
}

TEST(SDKFakes, TheSocialSDKKeepsTheAdvertiserTrackingFlagTheAppSets) {
    test::World world;
    EXPECT_FALSE(FacebookSettings::advertiserTrackingEnabled());
    FacebookSettings::setAdvertiserTrackingEnabled(false);
    EXPECT_EQ(FacebookSettings::advertiserTrackingEnabled(), false);
    EXPECT_EQ(SDKCallLog::calls("Facebook").back().text(), "Facebook.setAdvertiserTrackingEnabled(false)");
}

TEST(SDKFakes, TheLocalisationSDKTakesTheTextsOfItsTypeAndAnswersOnlyTheMainBundlesLookups) {
    test::World world;
    using Type = Lokalise::LocalizationType;
    auto& lokalise = Lokalise::shared();
    std::vector<std::pair<bool, long>> answers;  // updated, error code (0: none)
    // Makes one request and checks both halves of its timing: nothing is added during the call,
    // and exactly one answer is added once the queue is drained.
    auto check = [&] {
        const auto before = answers.size();
        lokalise.checkForUpdates([&](bool updated, std::optional<Error> error) {
            answers.emplace_back(updated, error ? error->code() : 0);
        });
        EXPECT_EQ(answers.size(), before) << "the answer comes from the SDK's thread";
        world.runUntilIdle();
        ASSERT_EQ(answers.size(), before + 1);
    };
    // No project id is set yet, so the check reports an error instead of an update.
    check();
    EXPECT_EQ(answers.back(), (std::pair<bool, long>{false, Lokalise::errorNotConfigured}));

    const auto dir = world.containerRoot().parent_path() / "lokalise-bundle";
    std::filesystem::create_directories(dir / "en.lproj");
    // Two keys, of which only "hello" gets a published replacement, so "bye" shows what happens to
    // texts the SDK does not have.
    std::ofstream(dir / "en.lproj" / "Localizable.strings") << "\"hello\" = \"Hello\";\n\"bye\" = \"Bye\";\n";
    Bundle::setMainBundlePath(dir);
    // A second object on the same folder: any difference in the lookups below comes from which
    // object is asked, not from the files.
    const Bundle other(dir);
    lokalise.setProjectID("project.1", "secret-token");
    lokalise.swizzleMainBundle();
    // Published under a type that is not yet selected, so the next check finds no update;
    // selecting that type makes the same texts count as one.
    lokalise.publish(Type::prerelease, {{"hello", "Hi (pre-release)"}});
    check();
    EXPECT_EQ(answers.back(), (std::pair<bool, long>{false, 0L})) << "nothing released yet";
    lokalise.setLocalizationType(Type::prerelease);
    check();
    EXPECT_EQ(answers.back(), (std::pair<bool, long>{true, 0L}));
    check();
    EXPECT_EQ(answers.back(), (std::pair<bool, long>{false, 0L})) << "the same texts again";
    EXPECT_EQ(BundleStrings::localizedString(*Bundle::main(), "hello", ""), "Hi (pre-release)");
    EXPECT_EQ(BundleStrings::localizedString(*Bundle::main(), "bye", ""), "Bye") << "the bundle answers the rest";
    // The folder has no such table, so the key itself comes back; a replacement that ignored the
    // table name would give the pre-release text here.
    EXPECT_EQ(BundleStrings::localizedString(*Bundle::main(), "hello", "", "Other"), "hello") << "another table";
    EXPECT_EQ(BundleStrings::localizedString(other, "hello", ""), "Hello") << "another bundle object";
    for (const auto& call : SDKCallLog::calls("Lokalise")) EXPECT_EQ(call.text().find("secret-token"), std::string::npos);

    runResetHooks();
    // Points the main bundle at the folder again, so the lookup reads this strings file whatever
    // the reset did to the path.
    Bundle::setMainBundlePath(dir);
    EXPECT_EQ(BundleStrings::localizedString(*Bundle::main(), "hello", ""), "Hello") << "a reset removes the replacement";
}

TEST(SDKFakes, FirebaseIsConfiguredOnceFromItsFileAndAFacebookLaunchIsCounted) {
    test::World world;
    const auto dir = world.containerRoot().parent_path() / "firebase-bundle";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "GoogleService-Info.json") << R"({"GOOGLE_APP_ID":"1:2:ios:3","GCM_SENDER_ID":"2","API_KEY":"k"})";
    Bundle::setMainBundlePath(dir);
    FirebaseApp::configure();
    ASSERT_TRUE(FirebaseApp::app());
    EXPECT_EQ(FirebaseApp::app()->apiKey, "k");
    // The file written above names no project, and the field stays unset rather than failing the
    // configuration.
    EXPECT_FALSE(FirebaseApp::app()->projectID);
    // Changes the app id on disk, so a second configure() that read the file again would be seen
    // as "other".
    std::ofstream(dir / "GoogleService-Info.json", std::ios::trunc) << R"({"GOOGLE_APP_ID":"other","GCM_SENDER_ID":"2"})";
    FirebaseApp::configure();
    EXPECT_EQ(FirebaseApp::app()->googleAppID, "1:2:ios:3") << "a second configuration changes nothing";
    EXPECT_TRUE(world.console().contains("[FirebaseCore] The default app has already been configured."));

    EXPECT_TRUE(FacebookApplicationDelegate::didFinishLaunching(std::nullopt));
    FacebookAppEvents::activateApp();
    EXPECT_EQ(FacebookApplicationDelegate::launches(), 1);
    EXPECT_EQ(FacebookAppEvents::activations(), 1);
    runResetHooks();
    EXPECT_FALSE(FirebaseApp::app());
    EXPECT_EQ(FacebookAppEvents::activations(), 0);
}
