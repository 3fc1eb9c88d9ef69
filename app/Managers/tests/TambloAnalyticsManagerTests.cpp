// The setup-library bridge: nothing sent before the facade, the account id
// merged under the caller's values and kept encrypted, and the keychain-copy
// tracking events with their names, sources and warnings.
#include <gtest/gtest.h>

#include "QuorvoManagers/TambloAnalyticsManager.hpp"
#include "Tinglet/TingletRecorder.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/security/SecConstants.hpp"
#include "platform/testing/World.hpp"

namespace quorvo::managers {
namespace {

using Source = KeychainSynchronizationSource;

// One call that reached the analytics facade, as the fixture saw it. The tests drive the shared
// bridge through its public calls; once the fixture has handed over a facade, user actions land in
// one vector, app starts in another and debug events in the recorder. What arrives there is
// compared with the exact names and parameters expected. The event types are also checked on their
// own, without the bridge, since they build their name and parameters before anything is sent.
struct SentAction {
    std::string name;
    TrackingParameters parameters;
};

// Members are built in the order they are declared, so the world exists before the shared bridge
// is fetched. Keep it first.
class TambloBridge : public ::testing::Test {
protected:
    platform::test::World world;
    std::shared_ptr<TambloAnalyticsManager> bridge = TambloAnalyticsManager::shared();
    std::vector<SentAction> actions;
    std::vector<TrackingParameters> started;
    std::shared_ptr<tinglet::TingletRecorder> recorder = std::make_shared<tinglet::TingletRecorder>();

    // Kept out of the constructor so that a test can act while the bridge still has no facade. The
    // hooks capture this fixture, so the facade must not be called once the test object is gone.
    void handOverFacade() {
        auto facade = tamblo::Analytics::noop();
        facade.nimblWrapper.trackUserAction = [this](const std::string& name, const TrackingParameters& p) {
            actions.push_back({name, p});
        };
        // This hook receives parameters but no event name, hence a vector of its own.
        facade.utilities.trackAppStarted = [this](const TrackingParameters& p) { started.push_back(p); };
        facade.tinglet = tinglet::Tinglet::recording(recorder);
        bridge->analytics = facade;
    }
};

TEST_F(TambloBridge, SendsNothingBeforeTheFacadeAndNothingLaterForThoseSends) {
    bridge->trackEvent("early", {});
    bridge->trackAppStarted();
    bridge->trackDebugEvent(tinglet::DebugEvent(tinglet::DebugEvent::Severity::info, {"app"}));
    handOverFacade();
    // Checked after the hand-over on purpose: had the bridge queued the three early sends, they
    // would show up here.
    EXPECT_TRUE(actions.empty());
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(recorder->calls().empty());

    // The same calls again, now with a facade. They show that the hooks work, so the empty results
    // above come from dropped sends.
    bridge->trackAppStarted();
    bridge->trackDebugEvent(tinglet::DebugEvent(tinglet::DebugEvent::Severity::info, {"app"}));
    ASSERT_EQ(started.size(), 1u);
    // With no id stored, the key is still sent, with the text "undefined".
    EXPECT_EQ(started[0], (TrackingParameters{{"account_id", "undefined"}}));
    ASSERT_EQ(recorder->calls().size(), 1u);
    EXPECT_EQ(recorder->calls()[0].site.function, "trackDebugEvent(_:)");
}

TEST_F(TambloBridge, TheAccountIdGoesWithEveryActionUnlessTheCallerGivesOne) {
    handOverFacade();
    bridge->trackEvent("first", {{"step", "1"}});
    bridge->setAccountID("acct-7");
    bridge->setAccountID(std::nullopt);  // keeps the stored id
    bridge->trackEvent("second", {});
    bridge->trackEvent("third", {{"account_id", "caller"}});
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].parameters, (TrackingParameters{{"account_id", "undefined"}, {"step", "1"}}));
    EXPECT_EQ(actions[1].parameters, (TrackingParameters{{"account_id", "acct-7"}}));
    // The stored id is "acct-7" by now, yet the caller's own value wins the merge.
    EXPECT_EQ(actions[2].parameters, (TrackingParameters{{"account_id", "caller"}}));
}

// The steps share one stored entry and depend on their order: the id written first has to survive
// the key changes below until it is overwritten on purpose.
TEST_F(TambloBridge, TheAccountIdIsKeptEncryptedAndReadsAsAbsentUnderAnotherKey) {
    bridge->setAccountID("acct-ü-7");
    const auto stored = platform::UserDefaults::standard()->data(TambloAnalyticsManager::cachedAccountIdKey);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->size(), 16u);  // one AES block: 10 bytes of UTF-8 with padding
    EXPECT_EQ(stored->view().find("acct"), std::string_view::npos);
    EXPECT_EQ(bridge->cachedAccountId(), "acct-ü-7");
    // A fresh bridge (a later launch) reads the same id.
    EXPECT_EQ(TambloAnalyticsManager().cachedAccountId(), "acct-ü-7");

    // This key has the accepted length of 32 bytes, so the id reads as absent because the key
    // differs, not because of its size.
    AccountIdKeySettings::setCurrent({"another-key-of-thirty-two-bytes!"});
    EXPECT_EQ(bridge->cachedAccountId(), std::nullopt);
    handOverFacade();
    bridge->trackEvent("after", {});
    EXPECT_EQ(actions.at(0).parameters.at("account_id"), TrackingValue("undefined"));

    // A key that is not 32 bytes stores nothing.
    AccountIdKeySettings::setCurrent({"short"});
    bridge->setAccountID("acct-8");
    AccountIdKeySettings::setCurrent(AccountIdKeySettings::defaults());
    // With the default key back, the first id is readable again: the refused write of "acct-8"
    // neither replaced nor removed it.
    EXPECT_EQ(bridge->cachedAccountId(), "acct-ü-7");

    // Bytes that are not a cipher text, or not a data object at all.
    platform::UserDefaults::standard()->set(platform::PropertyList(platform::Data(std::vector<std::uint8_t>(5, 1))),
                                            TambloAnalyticsManager::cachedAccountIdKey);
    // Five bytes cannot be AES blocks, which are 16 bytes each; the read gives nothing instead of
    // failing.
    EXPECT_EQ(bridge->cachedAccountId(), std::nullopt);
    platform::UserDefaults::standard()->set(platform::PropertyList("acct-9"), TambloAnalyticsManager::cachedAccountIdKey);
    // A plain string under the key is not taken as an unencrypted id.
    EXPECT_EQ(bridge->cachedAccountId(), std::nullopt);
}

TEST(KeychainSynchronizationSourceName, NamesEveryTrigger) {
    using K = Source::Kind;
    using P = Source::PushNotificationKind;
    // The outer parentheses are needed: the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ((Source{K::appLaunch, std::nullopt}.name()), "app_launch");
    EXPECT_EQ((Source{K::appMovedToBackground, std::nullopt}.name()), "app_moved_to_background");
    EXPECT_EQ((Source{K::appMovedToForeground, std::nullopt}.name()), "app_moved_to_foreground");
    // A push kind extends the trigger's name: "app_launch", then "_after_", the kind, and
    // "_push_notification_opened".
    EXPECT_EQ((Source{K::appLaunch, P::keychainToUserDefaultsSynchronization}.name()),
              "app_launch_after_keychain_to_userdefaults_synchronization_push_notification_opened");
    // An undefined kind still adds the suffix; only a missing kind leaves the bare trigger name.
    EXPECT_EQ((Source{K::appLaunch, P::undefined}.name()), "app_launch_after_undefined_push_notification_opened");
}

TEST_F(TambloBridge, ACompletedCopyReportsItsItemsAndWarningsOneDictionaryEach) {
    using W = brasko::SynchronizationWarning;
    brasko::SynchronizationResult::Success success;
    // Given with "A" last, but expected with "A" first in the parameters below.
    success.synchronizedItemsIdentifiers = {"QuorvoSDK.SessionService.Session", "A"};
    // Ten warnings go in and nine come out, in the same order. The entries for i5 and i6 are of
    // the same kind and differ in attribute key; only the access-control one is left out.
    success.warnings = {
        W::dataDecryptionFailed("i1"),
        W::dataEncryptionFailed("i2"),
        W::keychainItemAttributeKeyRetrievalFailed("i3", "7"),
        W::keychainItemAttributeValueRetrievalFailed("i4", "labl"),
        W::keychainItemAttributeNotWritableIntoUserDefaults("i5", std::string(platform::security::kSecAttrAccessControl),
                                                            "<SecAccessControl>"),
        W::keychainItemAttributeNotWritableIntoUserDefaults("i6", "v_Ref", "<ref>"),
        W::keychainItemIdentifierRetrievalFailed("{class = genp}"),
        W::keychainItemsRetrievalSucceededButDecodingFailed("genp"),
        W::keychainItemsRetrievalUnexpectedStatus("-25291", "genp"),
        W::keychainSynchronizationFailed("i9", "duplicate"),
    };
    // A default source reports as "app_launch", and a missing push token as "undefined".
    const TrackingEvent event = TrackingEvent::developerAccountMigration(
        TrackingEvent::DeveloperAccountMigration::synchronizationResult({success}, Source{}, std::nullopt));
    EXPECT_EQ(event.name(), "keychain_to_userdefaults_synchronization_completed");
    using D = TrackingValue::Dictionary;
    const TrackingValue::Array warnings{
        D{{"kind", "data_decryption_failed"}, {"item_identifier", "i1"}},
        D{{"kind", "data_encryption_failed"}, {"item_identifier", "i2"}},
        D{{"kind", "keychain_item_attribute_key_retrieval_failed"}, {"item_identifier", "i3"}, {"raw_attribute_key", "7"}},
        D{{"kind", "keychain_item_attribute_value_retrieval_failed"}, {"item_identifier", "i4"}, {"attribute_key", "labl"}},
        D{{"kind", "keychain_item_attribute_not_writable_into_userdefaults"},
          {"item_identifier", "i6"},
          {"attribute_key", "v_Ref"},
          {"attribute_value", "<ref>"}},
        D{{"kind", "keychain_item_identifier_retrieval_failed"}, {"item", "{class = genp}"}},
        D{{"kind", "keychain_items_retrival_succeeded_but_decoding_failed"}, {"item_class", "genp"}},
        D{{"kind", "keychain_items_retrival_unexpected_status"}, {"status", "-25291"}, {"item_class", "genp"}},
        D{{"kind", "keychain_synchronization_failed"}, {"item_identifier", "i9"}, {"error", "duplicate"}},
    };
    // The whole map is compared, so an extra key would fail too. There is no account id here: the
    // bridge adds it when it sends.
    EXPECT_EQ(event.parameters(),
              (TrackingParameters{{"synchronized_items_identifiers", TrackingValue::Array{"A", "QuorvoSDK.SessionService.Session"}},
                                  {"source", "app_launch"},
                                  {"warnings", warnings},
                                  {"push_token", "undefined"}}));

    // Only the access-control warning: an empty list.
    brasko::SynchronizationResult::Success quiet;
    // Index 4 is the i5 access-control entry; adding a warning above it in the list would shift
    // this.
    quiet.warnings = {success.warnings[4]};
    const auto onlyAccessControl = TrackingEvent::developerAccountMigration(
        TrackingEvent::DeveloperAccountMigration::synchronizationResult({quiet}, Source{}, "tok"));
    // The key stays present with an empty array when every warning is filtered out.
    EXPECT_EQ(onlyAccessControl.parameters().at("warnings"), TrackingValue(TrackingValue::Array{}));

    handOverFacade();
    bridge->setAccountID("acct-1");
    // Takes the same route as trackEvent: the event's name and parameters arrive as a user action
    // with the account id merged in.
    bridge->track(onlyAccessControl);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].name, "keychain_to_userdefaults_synchronization_completed");
    EXPECT_EQ(actions[0].parameters.at("account_id"), TrackingValue("acct-1"));
    EXPECT_EQ(actions[0].parameters.at("push_token"), TrackingValue("tok"));
}

TEST_F(TambloBridge, AFailedCopyNamesItsErrorAndARestoreItsSource) {
    using E = brasko::SynchronizationError;
    // Deliberately not the default source, so a source that was ignored would show as
    // "app_launch".
    const auto background = Source{Source::Kind::appMovedToBackground, std::nullopt};
    struct Case {
        E error;
        std::string text;
    };
    // The first two errors have fixed texts. An unknown one reports the description of the error
    // it wraps, so "gone" is expected rather than the domain or the code -25300.
    const Case cases[] = {
        {E::invalidEncryptionKey(), "invalid_encryption_key"},
        {E::userDefaultsSynchronizedItemsRetrievalFailed(), "userdefaults_synchronized_items_retrieval_failed"},
        {E::unknown(std::make_exception_ptr(platform::Error("Keychain", -25300, {{"NSLocalizedDescription", "gone"}}))),
         "gone"},
    };
    for (const auto& c : cases) {
        const auto event = TrackingEvent::developerAccountMigration(
            TrackingEvent::DeveloperAccountMigration::synchronizationResult({c.error}, background, "tok"));
        EXPECT_EQ(event.name(), "keychain_to_userdefaults_synchronization_failed");
        EXPECT_EQ(event.parameters(),
                  (TrackingParameters{{"source", "app_moved_to_background"}, {"error", c.text}, {"push_token", "tok"}}));
    }
    // A restore carries only its source and push token, with the same "undefined" fallback as a
    // copy result.
    const auto restored = TrackingEvent::developerAccountMigration(
        TrackingEvent::DeveloperAccountMigration::keychainDataRestored(Source{}, std::nullopt));
    EXPECT_EQ(restored.name(), "keychain_data_restored");
    EXPECT_EQ(restored.parameters(), (TrackingParameters{{"source", "app_launch"}, {"push_token", "undefined"}}));
}

}  // namespace
}  // namespace quorvo::managers
