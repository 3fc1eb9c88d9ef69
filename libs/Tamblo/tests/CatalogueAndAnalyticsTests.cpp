// The setup library's event vocabulary and the analytics facade it hands the
// application.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "Nimbl/NimblDoubles.hpp"
#include "Tamblo/Analytics.hpp"
#include "Tamblo/TingletEvents.hpp"
#include "Tinglet/TingletRecorder.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/testing/World.hpp"

namespace tamblo {
namespace {

using brasko::JSONValue;
using Strings = std::vector<std::string>;

// Pins the exact strings of the category paths, since renaming a raw value or a prefix changes
// what the monitoring side receives. Each path is compared as a whole, prefix included.
TEST(TingletEvents, CategoryPathsAreExact) {
    namespace E = TingletEvents;
    EXPECT_EQ(E::categories(E::TambloStart::vantorGenericError), (Strings{"tamblo", "start", "vantor_generic_error"}));
    EXPECT_EQ(E::categories(E::TambloStart::vantorRequestFailedFallbackOnCachedResponse),
              (Strings{"tamblo", "start", "vantor_request_failed_fallback_on_cached_response"}));
    EXPECT_EQ(E::categories(E::TambloStart::tambloSetup), (Strings{"tamblo", "start", "tamblo_setup"}));
    EXPECT_EQ(E::categories(E::TambloStart::vantorTimeoutExpired), (Strings{"tamblo", "start", "vantor_timeout_expired"}));
    EXPECT_EQ(E::categories(E::AppSetup::appStarted), (Strings{"tamblo", "app_setup", "app_started"}));
    EXPECT_EQ(E::categories(E::StateManager::Persistence::writingStateFailed),
              (Strings{"tamblo", "state_manager", "persistence", "writing_state_failed"}));
    // A raw value alone has no prefix; only categories() adds one.
    EXPECT_EQ(platform::rawValue(E::DependenciesContainerFailures::secretMenuInvokedBeforeStart),
              "secret_menu_invoked_before_start");

    EXPECT_EQ(platform::fromRawValue<E::TambloStart>("tamblo_setup"), E::TambloStart::tambloSetup);
    // "start" is a segment of the path and not an event, so looking it up gives nothing, just as
    // the empty text does.
    EXPECT_EQ(platform::fromRawValue<E::TambloStart>("start"), std::nullopt);
    EXPECT_EQ(platform::fromRawValue<E::TambloStart>(""), std::nullopt);

    // Compares the whole event, so severity and the absent optional fields count too; the next
    // check looks at the categories alone.
    EXPECT_EQ(tambloStartCompletedInvokedMultipleTimesInCoordinator(),
              tinglet::DebugEvent(tinglet::DebugEvent::Severity::error,
                                  {"app_setup", "tamblo_start_completed_invoked_multiple_times_in_coordinator"}));
    EXPECT_EQ(settingsFetchCompletedInvokedMultipleTimesInCoordinator().categories,
              (Strings{"app_setup", "settings_fetch_completed_invoked_multiple_times_in_coordinator"}));
}

// Uses an error with code 260 and follows it to two places: the errorCode field, as the exact text
// "260", and the info entry, as part of the error's description.
TEST(TingletEvents, APersistenceFailureCarriesTheCodeAsDigitsAndTheErrorText) {
    const auto error = std::make_exception_ptr(platform::Error("NSCocoaErrorDomain", 260));
    const auto event = persistenceFailureEvent(TingletEvents::StateManager::Persistence::readingStateFailed, error,
                                               "Failed to read the persisted state");
    EXPECT_EQ(event.severity, tinglet::DebugEvent::Severity::error);
    EXPECT_EQ(event.categories, (Strings{"tamblo", "state_manager", "persistence", "reading_state_failed"}));
    EXPECT_EQ(event.description, "Failed to read the persisted state");
    EXPECT_EQ(event.errorCode, "260");
    // Asserted before the dereferences below, which need a string under "error".
    ASSERT_TRUE(event.info.at("error").stringValue());
    // Looks only for the code within the text, so the rest of the wording may change without
    // failing the test.
    EXPECT_NE(event.info.at("error").stringValue()->find("260"), std::string::npos);
}

TEST(TrackingValue, ConvertsFromJSONScalarsOnlyAndToBothLibrariesToAnyDepth) {
    EXPECT_EQ(TrackingValue::fromJSON(JSONValue::null()), std::nullopt);
    // The expected value "a" is a string because TrackingValue has a const char* constructor;
    // without it the pointer would convert to bool.
    EXPECT_EQ(TrackingValue::fromJSON(JSONValue::string("a")), TrackingValue("a"));
    EXPECT_EQ(TrackingValue::fromJSON(JSONValue::int_(4)), TrackingValue(4));
    EXPECT_EQ(TrackingValue::fromJSON(JSONValue::double_(0.5)), TrackingValue(0.5));
    EXPECT_EQ(TrackingValue::fromJSON(JSONValue::bool_(true)), TrackingValue(true));
    // Even an empty object or array is refused; the case decides, not the content.
    EXPECT_EQ(TrackingValue::fromJSON(JSONValue::object({})), std::nullopt);
    EXPECT_EQ(TrackingValue::fromJSON(JSONValue::array({})), std::nullopt);

    // A dictionary within a dictionary holding an array of mixed scalars and a null, so that the
    // conversions have to recurse through both container kinds. The plain 1 is widened to 64 bits
    // and therefore comes out as a JSON integer.
    const TrackingValue nested(TrackingValue::Dictionary{
        {"lists", TrackingValue::Dictionary{{"a", TrackingValue::Array{1, "x", TrackingValue::null()}}}}});
    EXPECT_EQ(nested.jsonValue(),
              JSONValue::object({{"lists", JSONValue::object({{"a", JSONValue::array({JSONValue::int_(1),
                                                                                     JSONValue::string("x"),
                                                                                     JSONValue::null()})}})}}));
    // The analytics value is turned into JSON as well, so one comparison shows that both
    // conversions agree at each level, including the null.
    const auto forAnalytics = nested.nimblValue().jsonValue();
    EXPECT_EQ(forAnalytics, nested.jsonValue());
}

/// An analytics manager that records what reaches it and where it ran.
struct Received {
    // Filled by the manager's closures inside tasks and read by the tests after the world has gone
    // idle, so no lock is used.
    std::vector<std::pair<std::string, nimbl::NimblDictionary>> actions;
    std::vector<nimbl::NimblDictionary> userInfo;
    bool ranOnMain = false;
};

// The closures and the test share one Received, which lets the test inspect it after the manager
// has been handed over to the wrapper.
std::shared_ptr<nimbl::NimblUnimplemented> recordingManager(const std::shared_ptr<Received>& received) {
    auto manager = std::make_shared<nimbl::NimblUnimplemented>();
    manager->_trackUserAction = [received](const std::string& name, const nimbl::NimblDictionary& parameters) {
        // Once true it stays true, so a single call on the main thread is enough to show up at the
        // end.
        received->ranOnMain = received->ranOnMain || platform::MainExecutor::isMainThread();
        received->actions.emplace_back(name, parameters);
    };
    manager->_updateUserInfo = [received](const nimbl::NimblDictionary& info) { received->userInfo.push_back(info); };
    return manager;
}

// Checks the hand-off: a call on the wrapper returns with the manager still untouched, and the
// manager is reached once the world runs its pending tasks.
TEST(Analytics, TheWrapperReturnsBeforeTheManagerIsCalledWhichRunsOffTheCallersThread) {
    platform::test::World world;
    auto received = std::make_shared<Received>();
    const auto wrapper = NimblWrapper::live(recordingManager(received));
    wrapper.trackUserAction("tap", {{"n", TrackingValue(1)}});
    wrapper.updateUserInfo({{"plan", TrackingValue("pro")}});
    // Has to stand before runUntilIdle(); afterwards the action would have arrived and the check
    // would prove nothing.
    EXPECT_TRUE(received->actions.empty());
    world.runUntilIdle();
    // An assertion and not an expectation, because the next lines index into the vector.
    ASSERT_EQ(received->actions.size(), 1u);
    EXPECT_EQ(received->actions[0].first, "tap");
    EXPECT_EQ(received->actions[0].second.at("n").jsonValue(), JSONValue::int_(1));
    EXPECT_FALSE(received->ranOnMain);
    ASSERT_EQ(received->userInfo.size(), 1u);
    EXPECT_EQ(received->userInfo[0].at("plan").jsonValue(), JSONValue::string("pro"));
}

// Sends each milestone through the live facade and then checks both receivers: the analytics
// manager for names and parameters, the recorder for debug events.
TEST(Analytics, TheUtilitiesSendTheirMilestones) {
    platform::test::World world;
    auto received = std::make_shared<Received>();
    auto recorder = std::make_shared<tinglet::TingletRecorder>();
    const auto analytics =
        Analytics::live(NimblWrapper::live(recordingManager(received)), tinglet::Tinglet::recording(recorder));

    analytics.utilities.trackAppStarted({});
    analytics.utilities.trackLoginInitiated({{"via", TrackingValue("email")}});
    analytics.utilities.trackLoginStatusAvailable(false, {});
    // The caller supplies is_logged_in itself, so this report is expected to carry "yes" and not
    // the computed true.
    analytics.utilities.trackLoginStatusAvailable(true, {{"is_logged_in", TrackingValue("yes")}});
    world.runUntilIdle();

    // Grouped by name because each action travels in its own task, so the order of arrival is not
    // something to rely on.
    std::map<std::string, std::vector<nimbl::NimblDictionary>> byName;
    for (const auto& [name, parameters] : received->actions) byName[name].push_back(parameters);
    EXPECT_TRUE(byName.at("app_started").at(0).empty());
    EXPECT_EQ(byName.at("login_initiated").at(0).at("via").jsonValue(), JSONValue::string("email"));
    ASSERT_EQ(byName.at("login_status_available").size(), 2u);
    std::vector<JSONValue> loggedIn;
    for (const auto& parameters : byName.at("login_status_available")) {
        // One entry in both reports: the caller's value replaces the computed one under the same
        // key and adds no second entry.
        ASSERT_EQ(parameters.size(), 1u);
        loggedIn.push_back(parameters.at("is_logged_in").jsonValue());
    }
    // The two reports may arrive in either order, so each value is searched for instead of being
    // read at a fixed index.
    EXPECT_TRUE(std::find(loggedIn.begin(), loggedIn.end(), JSONValue::bool_(false)) != loggedIn.end());
    EXPECT_TRUE(std::find(loggedIn.begin(), loggedIn.end(), JSONValue::string("yes")) != loggedIn.end());

    const auto calls = recorder->calls();
    ASSERT_EQ(calls.size(), 2u);  // the status report sends no debug event
    // Fixed indexes are fine here: the utilities call the monitoring client directly, so the calls
    // are recorded in the order they were made.
    EXPECT_EQ(calls[0].event.categories, (Strings{"tamblo", "app_setup", "app_started"}));
    EXPECT_TRUE(calls[0].event.info.empty());
    // The login category is the bare raw value, without the "tamblo" prefix that the app start
    // event has.
    EXPECT_EQ(calls[1].event.categories, Strings{"login_initiated"});
    EXPECT_EQ(calls[1].event.info.at("via"), JSONValue::string("email"));
}

TEST(Analytics, TheNoopFacadeSendsNothing) {
    platform::test::World world;
    const auto analytics = Analytics::noop();
    analytics.nimblWrapper.trackCustomEvent("x", {});
    analytics.nimblWrapper.trackExperimentSegmentsReceived({{"exp", 1}});
    analytics.utilities.trackAppStarted({});
    // Zero means no work was waiting: the noop closures do not even start a task.
    EXPECT_EQ(world.runUntilIdle(), 0u);
}

}  // namespace
}  // namespace tamblo
