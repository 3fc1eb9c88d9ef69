// The keychain-to-defaults account migration: the launch run that notices a
// restored session, the reports per trigger, the launch source from an
// opened notification, and the failure's debug event.
#include <gtest/gtest.h>

#include "QuorvoApp/AppLaunchSource.hpp"
#include "QuorvoApp/PushNotificationsManager.hpp"
#include "QuorvoManagers/DeveloperAccountMigrationManager.hpp"
#include "QuorvoManagers/TambloAnalyticsManager.hpp"
#include "QuorvoSDK/KeychainWrapper.hpp"
#include "QuorvoSDK/SessionService.hpp"
#include "Tinglet/TingletRecorder.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/security/SecConstants.hpp"
#include "platform/security/SecItem.hpp"
#include "platform/testing/World.hpp"

namespace quorvo::managers {
namespace {

namespace sec = platform::security;
using Migration = DeveloperAccountMigrationManager;

// Drives the migration through its static calls and records what it reports. A run mirrors the
// session from the keychain or restores it from the mirror, and keeps its result; a separate call
// then reports that result with a source naming the trigger. Reports go through the shared
// analytics manager, which the fixture connects to a list of sent events and a recorder of debug
// events. Runs and reports are separate, so the tests can connect the analytics before, between or
// after them.
struct Sent {
    std::string name;
    TrackingParameters parameters;
};

class AccountMigration : public ::testing::Test {
protected:
    // Starts from a facade that does nothing and replaces just the two outputs the tests read. The
    // callback holds the fixture, so it must not be called after the test has ended.
    void connectAnalytics() {
        auto facade = tamblo::Analytics::noop();
        facade.nimblWrapper.trackUserAction = [this](const std::string& name, const TrackingParameters& p) {
            sent.push_back({name, p});
        };
        facade.tinglet = tinglet::Tinglet::recording(recorder);
        TambloAnalyticsManager::shared()->analytics = facade;
    }
    static void storeSession() {
        sdk::KeychainWrapper::set(platform::Data::fromString("session"), sdk::SessionService::keychainSessionKey);
    }
    // Loses the item from the keychain only (its mirror stays).
    static void loseSessionFromKeychain() {
        // Deletes through the keychain's own call and not through the wrapper. The query names the
        // item by class and account, so other accounts' items stay.
        sec::SecItemDelete(sec::SecDictionary{{sec::kSecClass, sec::kSecClassGenericPassword},
                                              {sec::kSecAttrAccount, std::string(sdk::SessionService::keychainSessionKey)}});
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& s : sent) out.push_back(s.name);
        return out;
    }
    static std::string text(const TrackingParameters& parameters, const std::string& key) {
        auto it = parameters.find(key);
        // A missing member and one that is no string both read as "(none)", which cannot be
        // mistaken for the "undefined" that the reports themselves send.
        return it == parameters.end() || !it->second.stringValue() ? std::string("(none)") : *it->second.stringValue();
    }
    static platform::services::UserNotification notification(const char* userInfoJSON) {
        // The user info is parsed from JSON text so that 1, "1" and true reach the code as three
        // different types.
        return {"n", "", "", platform::JSONSerialization::jsonObject(std::string_view(userInfoJSON))};
    }

    platform::test::World world;
    std::vector<Sent> sent;
    std::shared_ptr<tinglet::TingletRecorder> recorder = std::make_shared<tinglet::TingletRecorder>();
};

TEST_F(AccountMigration, ALaunchThatRestoresTheSessionReportsItOnceAfterTheCompletedRun) {
    storeSession();
    // Without this run there would be no mirror, and the launch run below would have nothing to
    // restore from.
    Migration::synchronize();  // an earlier run mirrored it
    loseSessionFromKeychain();
    // Makes sure the item is really gone; otherwise the launch run would find it present and the
    // restore would prove nothing.
    ASSERT_FALSE(Migration::keychainData(sdk::SessionService::keychainSessionKey));

    // The launch run differs from synchronize() in that it also notes whether the session came
    // back during it.
    Migration::synchronizeKeychainSession();
    EXPECT_TRUE(Migration::isKeychainDataRestored());
    EXPECT_TRUE(Migration::keychainData(sdk::SessionService::keychainSessionKey));
    // Connected only after the run: the result is kept, so the report can follow once the
    // analytics are there.
    connectAnalytics();
    Migration::trackSynchronization(Migration::launchSource());
    // One launch gives two events, the completed run first and the restore after it, both with the
    // same parameters.
    EXPECT_EQ(names(), (std::vector<std::string>{"keychain_to_userdefaults_synchronization_completed",
                                                 "keychain_data_restored"}));
    for (const auto& s : sent) {
        EXPECT_EQ(text(s.parameters, "source"), "app_launch");
        EXPECT_EQ(text(s.parameters, "push_token"), "undefined") << "no push token yet";
        EXPECT_EQ(text(s.parameters, "account_id"), "undefined");
    }
    EXPECT_TRUE(recorder->calls().empty()) << "no debug event for a success";

    sent.clear();
    // A later run for another trigger reports only its completion; the restore noted at launch is
    // not sent a second time.
    Migration::synchronize();
    Migration::trackSynchronization({KeychainSynchronizationSource::Kind::appMovedToBackground});
    ASSERT_EQ(names(), (std::vector<std::string>{"keychain_to_userdefaults_synchronization_completed"}));
    EXPECT_EQ(text(sent[0].parameters, "source"), "app_moved_to_background");
}

TEST_F(AccountMigration, ASessionPresentBeforeTheLaunchRunIsNoRestore) {
    storeSession();
    Migration::synchronizeKeychainSession();
    EXPECT_FALSE(Migration::isKeychainDataRestored());
    // The second launch run finds both the keychain item and its mirror in place, and that is no
    // restore either.
    Migration::synchronizeKeychainSession();
    EXPECT_FALSE(Migration::isKeychainDataRestored());
}

TEST_F(AccountMigration, NothingIsReportedWithoutARunOrBeforeTheAnalyticsAreConnected) {
    connectAnalytics();
    // The analytics are connected but no run has taken place, so there is no result to report.
    Migration::trackSynchronization(Migration::launchSource());
    EXPECT_TRUE(sent.empty());
    // Now the other way round: a run has a result, but its report meets no analytics. Connecting
    // them afterwards must not bring it back.
    TambloAnalyticsManager::shared()->analytics.reset();
    Migration::synchronize();
    Migration::trackSynchronization(Migration::launchSource());
    connectAnalytics();
    EXPECT_TRUE(sent.empty()) << "nothing was queued";
}

TEST_F(AccountMigration, ARejectedKeyFailsEveryRunWithTheCriticalDebugEvent) {
    storeSession();  // the key is refused when the first item is encrypted
    MirrorEncryptionKeySettings::setCurrent({std::string(32, '\xff')});
    // The token is reported as two lower-case hex digits for each byte, with the leading zero
    // kept: AB 01 FF reads "ab01ff".
    app::PushNotificationsManager::shared()->token = platform::Data(std::vector<std::uint8_t>{0xAB, 0x01, 0xFF});
    connectAnalytics();
    Migration::synchronize();
    // A failed run still leaves a result, which is what the report below is made from.
    ASSERT_TRUE(Migration::lastSynchronizationResult());
    EXPECT_FALSE(Migration::lastSynchronizationResult()->isSuccess());
    Migration::trackSynchronization({KeychainSynchronizationSource::Kind::appMovedToForeground});
    ASSERT_EQ(names(), (std::vector<std::string>{"keychain_to_userdefaults_synchronization_failed"}));
    EXPECT_EQ(text(sent[0].parameters, "error"), "invalid_encryption_key");
    EXPECT_EQ(text(sent[0].parameters, "push_token"), "ab01ff");
    const auto calls = recorder->calls();
    // A failure is reported twice, once as an analytics event and once as a debug event, where a
    // success sent only the first.
    ASSERT_EQ(calls.size(), 1u);
    const auto& event = calls[0].event;
    EXPECT_EQ(event.severity, tinglet::DebugEvent::Severity::critical);
    EXPECT_EQ(event.categories, (std::vector<std::string>{"keychain_to_userdefaults_synchronization_failed"}));
    // Description and error code stay empty; the category and the info members carry the details.
    EXPECT_FALSE(event.description);
    EXPECT_FALSE(event.errorCode);
    EXPECT_EQ(event.info.at("source"), brasko::JSONValue("app_moved_to_foreground"));
    EXPECT_EQ(event.info.at("push_token"), brasko::JSONValue("ab01ff"));
    EXPECT_EQ(event.info.at("account_id"), brasko::JSONValue("undefined"));
}

TEST_F(AccountMigration, OnlyTheInteger1MarksASynchronisationPushAndNamesTheLaunch) {
    EXPECT_TRUE(Migration::isSynchronizationPush(notification(R"({"keychain_to_userdefaults_synchronization":1})")));
    // The text "1", another integer and the boolean true are all refused, so the check must look
    // at the type as well as the value; a loose conversion to a number would accept true as 1.
    for (const char* other : {R"({"keychain_to_userdefaults_synchronization":"1"})",
                              R"({"keychain_to_userdefaults_synchronization":2})",
                              R"({"keychain_to_userdefaults_synchronization":true})", R"({})"}) {
        EXPECT_FALSE(Migration::isSynchronizationPush(notification(other))) << other;
    }
    // No notification has been opened yet, so this is the plain launch. The source is worked out
    // on every call from the kind set last, which is why the same call gives three names in this
    // test.
    EXPECT_EQ(Migration::launchSource().name(), "app_launch");
    app::AppLaunchSource::setPushNotificationOpened(app::AppLaunchSource::PushKind::undefined);
    EXPECT_EQ(Migration::launchSource().name(), "app_launch_after_undefined_push_notification_opened");
    app::AppLaunchSource::setPushNotificationOpened(app::AppLaunchSource::PushKind::keychainToUserDefaultsSynchronization);
    EXPECT_EQ(Migration::launchSource().name(),
              "app_launch_after_keychain_to_userdefaults_synchronization_push_notification_opened");
}

}  // namespace
}  // namespace quorvo::managers
