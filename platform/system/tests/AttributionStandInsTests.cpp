// The tracking prompt, the search-ads token source, the ad-network calls and
// the text settings of the system stand-ins.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "platform/core/DeviceProfile.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/core/WorldPaths.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/system/AdIdentifierManager.hpp"
#include "platform/system/AdNetworkAttribution.hpp"
#include "platform/system/AdServicesAttribution.hpp"
#include "platform/system/Device.hpp"
#include "platform/system/OperatingSystemVersion.hpp"
#include "platform/system/SystemSettings.hpp"
#include "platform/system/TrackingManager.hpp"
#include "platform/testing/World.hpp"

using namespace platform;
using namespace platform::system;
using namespace std::chrono_literals;
using Status = TrackingAuthorizationStatus;

namespace {

// Follows one scripted answer from request to delivery on the simulated clock, then asks again
// once the status is determined.
TEST(TrackingPrompt, AnswersOnThePoolAfterTheDelayAndOnlyWhileUndetermined) {
    test::World world;
    TrackingManager::scriptPromptAnswer(Status::authorized);
    TrackingManager::setPromptAnswerDelay(2);
    std::optional<Status> answer;
    TrackingManager::requestTrackingAuthorization([&](Status s) { answer = s; });
    // The prompt counts as shown as soon as it is requested, two simulated seconds before its
    // answer.
    EXPECT_EQ(TrackingManager::promptsShown(), 1);
    // Runs the work that is ready but does not reach the two-second delay, so the answer and the
    // stored status must both be unchanged.
    world.runUntilIdle();
    EXPECT_FALSE(answer);  // the user has not answered yet
    EXPECT_EQ(TrackingManager::trackingAuthorizationStatus(), Status::notDetermined);
    world.advance(2s);
    EXPECT_EQ(answer, Status::authorized);
    EXPECT_EQ(TrackingManager::trackingAuthorizationStatus(), Status::authorized);

    // Determined: no prompt, the current status.
    answer.reset();
    // This path has no delay, so running until idle is enough and the clock need not advance. The
    // prompt count stays at 1.
    TrackingManager::requestTrackingAuthorization([&](Status s) { answer = s; });
    world.runUntilIdle();
    EXPECT_EQ(answer, Status::authorized);
    EXPECT_EQ(TrackingManager::promptsShown(), 1);
}

// With no scripted answer and nobody answering an alert, the request falls back to the default,
// which is denied at the start.
TEST(TrackingPrompt, UnscriptedPromptsGetTheDefaultAnswerAndRawCodesPassThrough) {
    test::World world;
    std::optional<Status> answer;
    TrackingManager::requestTrackingAuthorization([&](Status s) { answer = s; });
    world.runUntilIdle();
    EXPECT_EQ(answer, Status::denied);

    // The first request stored denied. Without going back to undetermined, the second would report
    // that status and never use the new default.
    TrackingManager::setTrackingAuthorizationStatus(Status::notDetermined);
    // 7 matches no named status. It must come through the prompt and the completion unchanged, not
    // be mapped to a known value.
    TrackingManager::setDefaultPromptAnswer(static_cast<Status>(7));
    TrackingManager::requestTrackingAuthorization([&](Status s) { answer = s; });
    world.runUntilIdle();
    EXPECT_EQ(rawValue(*answer), 7u);
}

// The user's answer is the device's: kept in the container for the next
// launch (no prompt then), unknown to another installation, asked again when
// the record is damaged, and forgotten when the device is erased.
TEST(TrackingPrompt, TheUsersAnswerIsKeptInTheContainerForTheNextLaunch) {
    // Uses a second container path as another installation, and returns to the first path to check
    // what was written there.
    test::World world;
    TrackingManager::scriptPromptAnswer(Status::authorized);
    // The empty completion is enough here, because the answer is stored whether or not the caller
    // looks at it.
    TrackingManager::requestTrackingAuthorization([](Status) {});
    world.runUntilIdle();
    const auto file = worldPaths().containerRoot / "Library" / "ATTrackingManager" / "authorization.json";
    ASSERT_TRUE(std::filesystem::exists(file));

    const auto first = worldPaths();
    auto other = first;
    other.containerRoot = first.containerRoot.parent_path() / "another-container";
    // The status belongs to the current container, so changing the path must hide the answer given
    // under the first one.
    setWorldPaths(other);
    EXPECT_EQ(TrackingManager::trackingAuthorizationStatus(), Status::notDetermined) << "another installation";
    setWorldPaths(first);
    EXPECT_EQ(TrackingManager::trackingAuthorizationStatus(), Status::authorized) << "read back from the container";
    std::optional<Status> answer;
    TrackingManager::requestTrackingAuthorization([&](Status s) { answer = s; });
    world.runUntilIdle();
    EXPECT_EQ(answer, Status::authorized);
    // Still 1 after the second request: the status read back from the file counts as determined.
    EXPECT_EQ(TrackingManager::promptsShown(), 1) << "no prompt once decided";

    // The three texts cover JSON that is cut short, a status name that does not exist, and a list
    // where an object is expected. Each must read as undetermined rather than raise an error.
    for (const char* damaged : {"{\"authorization\": 3", "{\"authorization\": \"maybe\"}", "[]"}) {
        std::ofstream(file, std::ios::trunc) << damaged;
        // Without this detour through the other container, the status remembered for the first one
        // could be returned without a look at the damaged file.
        setWorldPaths(other);
        TrackingManager::trackingAuthorizationStatus();  // the next launch reads the file anew
        setWorldPaths(first);
        EXPECT_EQ(TrackingManager::trackingAuthorizationStatus(), Status::notDetermined) << damaged;
    }
    // The tracking reset hook forgets the kept answer, which removes its file as well as the value
    // in memory.
    runResetHooks();
    EXPECT_FALSE(std::filesystem::exists(file));
}

// Goes through the default token, a replaced token, a set error and a missing token, in that
// order.
TEST(SearchAdsToken, ServesTheSetTokenOrThePlatformError) {
    test::World world;
    EXPECT_EQ(AdServicesAttribution::attributionToken(), "sandbox-attribution-token");
    AdServicesAttribution::setAttributionToken("token-2");
    EXPECT_EQ(AdServicesAttribution::attributionToken(), "token-2");

    // The token is still "token-2" at this point, so the throw shows that a set error takes
    // precedence over an available token.
    AdServicesAttribution::setAttributionError(AdServicesAttribution::networkError);
    try {
        AdServicesAttribution::attributionToken();
        // Leaves the test at once if no exception came, so the checks in the handler cannot be
        // skipped unnoticed.
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), AdServicesAttribution::errorDomain);
        EXPECT_EQ(error.code(), AdServicesAttribution::networkError);
    }
    // The error code is cleared first, so the next throw can come only from the missing token.
    AdServicesAttribution::setAttributionError(0);
    AdServicesAttribution::setAttributionToken(std::nullopt);
    EXPECT_THROW(AdServicesAttribution::attributionToken(), Error);
    // Two requests were served and two threw. Failed requests count as well, which gives 4.
    EXPECT_EQ(AdServicesAttribution::tokenRequests(), 4);
}

// Calls are recorded in order with their arguments. A call that the simulated system version does
// not offer ends in a fatal error.
TEST(AdNetworkCalls, AreRecordedAndTheUpdatesExistOnlyFromTheirSystemVersions) {
    test::World world;
    // 16.1 is new enough for the three calls below, so they must appear in the record.
    setOperatingSystemVersion("16.1");
    AdNetworkAttribution::registerAppForAdNetworkAttribution();
    AdNetworkAttribution::updateConversionValue(12);
    AdNetworkAttribution::updatePostbackConversionValue(40, CoarseConversionValue::high, true);
    using Kind = AdNetworkCall::Kind;
    EXPECT_EQ(AdNetworkAttribution::calls(),
              (std::vector<AdNetworkCall>{{Kind::registerAppForAdNetworkAttribution},
                                          {Kind::updateConversionValue, 12},
                                          {Kind::updatePostbackConversionValue, 40, CoarseConversionValue::high, true}}));

    // One minor version lower is already too old for the postback update, which shows that the
    // minor part is compared too.
    setOperatingSystemVersion("16.0");
    EXPECT_THROW(AdNetworkAttribution::updatePostbackConversionValue(1, CoarseConversionValue::low, false), FatalError);
    // 13.7 rejects the plain conversion update but still accepts the registration that follows.
    setOperatingSystemVersion("13.7");
    EXPECT_THROW(AdNetworkAttribution::updateConversionValue(1), FatalError);
    AdNetworkAttribution::registerAppForAdNetworkAttribution();
    // Three calls from the start plus the last registration make 4, so the two rejected updates
    // left no record.
    EXPECT_EQ(AdNetworkAttribution::calls().size(), 4u);
}

TEST(SystemSettings, SetTheStandInsFromText) {
    test::World world;
    std::string error;
    EXPECT_TRUE(applySystemSetting("system_version", "14.2", error));
    // With "14.2" set, 14.2 itself passes and 14.3 does not, so both parts of the version were
    // read.
    EXPECT_TRUE(isOperatingSystemAtLeast(14, 2));
    EXPECT_FALSE(isOperatingSystemAtLeast(14, 3));
    EXPECT_TRUE(applySystemSetting("tracking_status", "restricted", error));
    EXPECT_EQ(TrackingManager::trackingAuthorizationStatus(), Status::restricted);
    // A status may also be given as a number, even one without a name, and is then kept as that
    // raw value.
    EXPECT_TRUE(applySystemSetting("tracking_status", "5", error));
    EXPECT_EQ(rawValue(TrackingManager::trackingAuthorizationStatus()), 5u);
    // The word "none" removes the identifier instead of storing the text.
    EXPECT_TRUE(applySystemSetting("identifier_for_vendor", "none", error));
    EXPECT_EQ(Device::current().identifierForVendor(), std::nullopt);
    EXPECT_TRUE(applySystemSetting("attribution_token", "tok", error));
    EXPECT_EQ(AdServicesAttribution::attributionToken(), "tok");
    EXPECT_TRUE(applySystemSetting("screen", "320x568", error));
    EXPECT_EQ(deviceProfile().screenWidth, 320);
    EXPECT_EQ(deviceProfile().screenHeight, 568);
    // One setting feeds two forms: the preferred language keeps its hyphen, while the locale
    // identifier uses an underscore.
    EXPECT_TRUE(applySystemSetting("language", "de-DE", error));
    EXPECT_EQ(Locale::preferredLanguages(), std::vector<std::string>{"de-DE"});
    EXPECT_EQ(Locale::current().identifier(), "de_DE");

    // Several pairs sit just outside what is accepted: "14." ends in a dot, and a width of 319
    // fails where 320 passed above. The language values fail for being empty, too short, cut off
    // after the hyphen, split by a space or written as a word.
    for (auto [key, value] : {std::pair{"system_version", "fourteen"}, std::pair{"system_version", "14."},
                              std::pair{"tracking_status", "maybe"}, std::pair{"attribution_error", "x"},
                              std::pair{"volume", "3"}, std::pair{"screen", "319x568"},
                              std::pair{"screen", "320"}, std::pair{"screen", "wide"}, std::pair{"screen", "320x2000"},
                              std::pair{"language", ""}, std::pair{"language", "d"}, std::pair{"language", "de-"},
                              std::pair{"language", "de DE"}, std::pair{"language", "deutsch"}}) {
        // Cleared so that a message left by the previous pair cannot satisfy the check below.
        error.clear();
        EXPECT_FALSE(applySystemSetting(key, value, error)) << key << "=" << value;
        EXPECT_FALSE(error.empty());
    }
    // The values set earlier are still there, so a rejected text such as "320x2000" is not applied
    // in part.
    EXPECT_EQ(operatingSystemVersion(), "14.2");
    EXPECT_EQ(deviceProfile().screenWidth, 320);
    EXPECT_EQ(Locale::current().identifier(), "de_DE");
}

}  // namespace
