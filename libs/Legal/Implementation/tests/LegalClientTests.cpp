// The working legal client over a backend and a consent state of the test's:
// the state rules, the setup facts the library reads, the requests it sends,
// the monitored recordings, the skip and the merged state stream.
#include <gtest/gtest.h>

#include "LegalTestSupport.hpp"
#include "Vantor/AppSettings.hpp"
#include "ZNTLegalImplementation/LegalClientLive.hpp"
#include "ZNTLegalImplementation/LegalRequests.hpp"
#include "platform/foundation/ISO8601DateFormatter.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/testing/World.hpp"

namespace zntlegal::test {
namespace {

using Method = vantor::HTTPRequest::Method;

// Terms are due when the backend notifies, the accepted version is not the current 2.0 and the
// skipped version is not 2.0 either; a skip of 1.5 has no effect. The notice is due when the
// backend notifies and the acknowledged version is not 3.0 or consent is pending.
TEST(LegalStateRules, TheFlagsFollowTheBackendTheSkippedVersionAndPendingConsent) {
    struct Case {
        const char* name;
        std::optional<std::string> accepted;
        bool notifyTerms;
        std::optional<std::string> skipped;
        std::optional<std::string> acknowledged;
        bool notifyPrivacy;
        bool pending;
        bool acceptTerms;
        bool acknowledgePrivacy;
    };
    // The columns are accepted, notify terms, skipped, acknowledged, notify notice, pending, then
    // the two expected flags. The eighth row shows that pending consent reopens a notice already
    // acknowledged at 3.0.
    const Case cases[] = {
        {"terms accepted: never asked", "2.0", true, std::nullopt, "3.0", false, false, false, false},
        {"never accepted, not notified", std::nullopt, false, std::nullopt, "3.0", false, false, false, false},
        {"never accepted, notified", std::nullopt, true, std::nullopt, "3.0", false, false, true, false},
        {"older terms, notified", "1.0", true, std::nullopt, "3.0", false, false, true, false},
        {"older terms, current one skipped", "1.0", true, "2.0", "3.0", false, false, false, false},
        {"older terms, an older one skipped", "1.0", true, "1.5", "3.0", false, false, true, false},
        {"notice acknowledged though notified", "2.0", false, std::nullopt, "3.0", true, false, false, false},
        {"notice acknowledged, consent pending", "2.0", false, std::nullopt, "3.0", true, true, false, true},
        {"older notice, notified", "2.0", false, std::nullopt, "2.9", true, false, false, true},
        {"never acknowledged, not notified", "2.0", false, std::nullopt, std::nullopt, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto response = facts(c.accepted, c.acknowledged);
        response.shouldNotifyTermsOfService = c.notifyTerms;
        response.shouldNotifyPrivacyPolicy = c.notifyPrivacy;
        const auto state = makeState(c.skipped, c.pending, response);
        EXPECT_EQ(state.termsOfService.shouldAcceptNewVersion, c.acceptTerms);
        EXPECT_EQ(state.privacyNotice.shouldAcknowledgeNewVersion, c.acknowledgePrivacy);
        EXPECT_EQ(state.termsOfService.lastAcceptedVersion, c.accepted);
        EXPECT_EQ(state.privacyNotice.lastAcknowledgedVersion, c.acknowledged);
    }
}

// A date without a zone is not guessed at: like an empty or unreadable text it becomes the distant
// past, and the state is still built.
TEST(LegalStateRules, EffectiveDatesNeedAZoneAndTheMessageIsCopied) {
    auto response = facts();
    EXPECT_EQ(makeState(std::nullopt, false, response).termsOfService.effectiveDate,
              *platform::ISO8601DateFormatter().date("2023-05-01T00:00:00Z"));
    for (const char* text : {"2023-05-01", "", "tomorrow"}) {
        response.tosEffectiveDateString = text;
        EXPECT_EQ(makeState(std::nullopt, false, response).termsOfService.effectiveDate, platform::Date::distantPast())
            << text;
    }
    // The date text is still unreadable from the loop, which does not stop the message, URL and
    // version from being copied. The placeholder stays as it is in the raw message.
    response.termsOfServiceUpdateMessage = "New terms from %@";
    const auto state = makeState(std::nullopt, false, response);
    EXPECT_EQ(state.termsOfService.rawUpdateMessage, "New terms from %@");
    EXPECT_EQ(state.termsOfService.url.absoluteString(), "https://legal.example.test/terms");
    EXPECT_EQ(state.privacyNotice.version, "3.0");
}

// Both arguments are pasted in as raw JSON. The user part must be a full value, such as an object
// or null; the settings part sits between two members, so it must be empty or end with a comma.
std::string setupAnswer(const std::string& me, const std::string& extraSettings) {
    return R"({"me": )" + me + R"(, "legal_notifications": {"to_notify_privacy_policy": true, "to_notify_terms_of_service": false},
        "settings": {"is_legal_update_screen_enabled": true, )" + extraSettings + R"(
            "__terms_of_service_version__": "2.0", "__terms_of_service_url__": "https://legal.example.test/terms",
            "__terms_of_service_effective_date__": "2023-05-01T00:00:00Z", "__privacy_policy_version__": "3.0",
            "__privacy_policy_url__": "https://legal.example.test/privacy", "__is_testflight__": false,
            "__is_baseline__": false, "__experiments__": {}, "__encryption_algorithm__": "RSA",
            "__encryption_key_id__": "k", "__encryption_public_key__": "P", "__identity__": {"token": "t"},
            "is_wrenlet_device": false}})";
}

TEST(LegalSetupFacts, AbsentVersionsAndAMessageThatIsNoTextReadAsAbsent) {
    using Response = vantor::SetupResponse<vantor::AppSettings>;
    // The message text contains a closing bracket followed by a quote, which would end a plain raw
    // string early, hence the x delimiter.
    const auto withMessage = platform::JSONDecoder{}.decode<Response>(setupAnswer(
        R"({"unique_id": "u", "privacy_notice": {"last_acknowledged_version": "2.9"}, "terms_of_service": {"last_accepted_version": "1.0"}})",
        R"x("__terms_of_service_update_message__": "Read the new terms (%@)",)x"));
    const auto withText = legalSetupResponse(withMessage);
    EXPECT_EQ(withText.lastAcceptedVersion, "1.0");
    EXPECT_EQ(withText.lastAcknowledgedVersion, "2.9");
    EXPECT_TRUE(withText.shouldNotifyPrivacyPolicy);
    EXPECT_FALSE(withText.shouldNotifyTermsOfService);
    EXPECT_EQ(withText.termsOfServiceUpdateMessage, "Read the new terms (%@)");

    // Three ways to have no message: a number, a null and no member at all. None of them may fail
    // the decoding, since the rest of the answer is needed.
    for (const char* message : {R"("__terms_of_service_update_message__": 42,)",
                                R"("__terms_of_service_update_message__": null,)", ""}) {
        const auto response = platform::JSONDecoder{}.decode<Response>(
            setupAnswer(R"({"unique_id": "u", "privacy_notice": {}, "terms_of_service": {"last_accepted_version": null}})",
                        message));
        const auto facts = legalSetupResponse(response);
        EXPECT_FALSE(facts.termsOfServiceUpdateMessage) << message;
        EXPECT_FALSE(facts.lastAcceptedVersion);
        EXPECT_FALSE(facts.lastAcknowledgedVersion);
        EXPECT_EQ(makeState(std::nullopt, false, facts).termsOfService.version, "2.0") << "a state all the same";
    }
}

// A null user and a missing flags object must lead to defaults and not to an error: no versions
// and no notification, with the settings still read.
TEST(LegalSetupFacts, AnAnswerWithoutTheUserOrTheFlagsGivesAbsentVersionsAndNoNotification) {
    using Response = vantor::SetupResponse<vantor::AppSettings>;
    std::string answer = setupAnswer("null", "");
    // The flags object holds no nested object, so the first closing brace after its key ends it.
    // With a null user the key starts at 13 and the brace is at 106, so 106 + 2 - 13 = 95
    // characters go, and the JSON stays valid.
    const auto flags = answer.find(R"("legal_notifications")");
    answer.erase(flags, answer.find('}', flags) + 2 - flags);  // the member and its comma
    const auto facts = legalSetupResponse(platform::JSONDecoder{}.decode<Response>(answer));
    EXPECT_FALSE(facts.lastAcceptedVersion);
    EXPECT_FALSE(facts.lastAcknowledgedVersion);
    EXPECT_FALSE(facts.shouldNotifyTermsOfService);
    EXPECT_FALSE(facts.shouldNotifyPrivacyPolicy);
    EXPECT_EQ(facts.tosVersion, "2.0");
}

// Sends each request once and compares path, method and body in the order sent. The secret paths
// come in pairs: DELETE resets a record and PUT outdates it, with an empty body in both cases.
TEST(LegalRequests, PathsMethodsAndBodies) {
    platform::test::World world;
    auto fake = std::make_shared<FakeBackend>();
    const auto backend = fake->backend(fake);
    // The notice version comes first here, then the terms version, the reverse of
    // Kind::firstAcceptance. The values 2 and 5 differ so that a swap would show in the body.
    world.run(sendFirstLegalAcceptance(backend, "2", "5"));
    world.run(acknowledgePrivacyNotice(backend, "3.1"));
    world.run(acceptTermsOfService(backend, "2.1"));
    world.run(resetPrivacyNotice(backend));
    world.run(resetTermsOfService(backend));
    world.run(outdatePrivacyNotice(backend));
    world.run(outdateTermsOfService(backend));

    auto version = [](const char* v) {
        return brasko::JSONValue::object({{"version", brasko::JSONValue(std::string(v))}});
    };
    const std::vector<std::tuple<std::string, Method, LegalBackend::Body>> expected = {
        {"/v2/users/legal", Method::post, {{"privacy_policy", version("2")}, {"terms_of_service", version("5")}}},
        {"/v2/users/privacy_notice", Method::post, {{"version", brasko::JSONValue(std::string("3.1"))}}},
        {"/v2/users/terms_of_service", Method::post, {{"version", brasko::JSONValue(std::string("2.1"))}}},
        {"/v2/secret/privacy_notice", Method::delete_, {}},
        {"/v2/secret/terms_of_service", Method::delete_, {}},
        {"/v2/secret/privacy_notice", Method::put, {}},
        {"/v2/secret/terms_of_service", Method::put, {}},
    };
    const auto sent = fake->sent();
    ASSERT_EQ(sent.size(), expected.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].path, std::get<0>(expected[i]));
        EXPECT_EQ(sent[i].method, std::get<1>(expected[i]));
        EXPECT_EQ(sent[i].body, std::get<2>(expected[i]));
    }

    fake->failures.push_back(std::make_exception_ptr(std::runtime_error("offline")));
    EXPECT_THROW(world.run(resetTermsOfService(backend)), std::runtime_error) << "the client's error, unchanged";
}

// Drives the client with fakes for the backend and the consent, so tests can set the cached
// response, the consent and the failures and then read the sent requests and tracked calls. The
// client asks the fakes at each call, so a test may change them after building it.
class LiveLegalClient : public ::testing::Test {
protected:
    ZNTLegal client() {
        return live(fake->backend(fake), legalStorage("0123456789abcdef0123456789abcdef"), nimbl, secretmenu::SecretMenu{},
                    tinglet::Tinglet::recording(recorder), consent->access(consent), TrackingConsentClient::noop());
    }
    std::vector<std::vector<std::string>> calls(tinglet::TrackedCall::Kind kind) const {
        return categoriesOf(*recorder, kind);
    }

    platform::test::World world;
    std::shared_ptr<FakeBackend> fake = std::make_shared<FakeBackend>();
    std::shared_ptr<FakeConsent> consent = std::make_shared<FakeConsent>();
    std::shared_ptr<KeepingNimbl> nimbl = std::make_shared<KeepingNimbl>();
    std::shared_ptr<tinglet::TingletRecorder> recorder = std::make_shared<tinglet::TingletRecorder>();
};

// Recordings need the current versions from the cached response, so without one they end quietly.
// They still mark the notice as shown: four calls but three marks, as the skip makes none.
TEST_F(LiveLegalClient, WithoutACachedResponseNothingIsSentButTheNoticeCountsAsShown) {
    const auto legal = client();
    consent->undecidedTracker = true;
    EXPECT_FALSE(legal.cachedState());
    world.run(legal.firstLegalAcceptance());
    world.run(legal.updateTermsOfService());
    world.run(legal.updatePrivacyNotice());
    legal.skipTermsOfServiceUpdate();
    EXPECT_TRUE(fake->sent().empty());
    EXPECT_TRUE(recorder->calls().empty()) << "no event, no operation";
    EXPECT_EQ(consent->marks, 3);
    EXPECT_FALSE(consent->pending()) << "pending consent ends for the process";
}

TEST_F(LiveLegalClient, RecordingsAreMonitoredOperationsWithTheCurrentVersions) {
    const auto legal = client();
    fake->cached = facts();
    consent->undecidedTracker = true;
    EXPECT_TRUE(legal.cachedState()->privacyNotice.shouldAcknowledgeNewVersion) << "consent pending";

    // Also marks the notice as shown, which ends the pending consent and so clears the flag
    // checked just above.
    world.run(legal.firstLegalAcceptance());
    EXPECT_FALSE(legal.cachedState()->privacyNotice.shouldAcknowledgeNewVersion);
    world.run(legal.updateTermsOfService());
    world.run(legal.updatePrivacyNotice());
    const auto sent = fake->sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].body.at("terms_of_service").objectValue()->at("version"), brasko::JSONValue(std::string("2.0")));
    EXPECT_EQ(sent[1].body.at("version"), brasko::JSONValue(std::string("2.0")));
    EXPECT_EQ(sent[2].body.at("version"), brasko::JSONValue(std::string("3.0")));
    EXPECT_EQ(calls(tinglet::TrackedCall::Kind::completed),
              (std::vector<std::vector<std::string>>{{"legal", "first_legal_acceptance"},
                                                     {"legal", "update_terms_of_service"},
                                                     {"legal", "update_privacy_notice"}}));
    // The first tracked call belongs to the first operation. Its start carries both versions and
    // an id that must parse as a UUID.
    const auto started = recorder->calls().front();
    EXPECT_EQ(started.kind, tinglet::TrackedCall::Kind::started);
    EXPECT_EQ(started.event.info, (tinglet::DebugEvent::Info{{"tos_version", brasko::JSONValue(std::string("2.0"))},
                                                             {"pn_version", brasko::JSONValue(std::string("3.0"))}}));
    EXPECT_TRUE(started.operationID && platform::UUID::fromString(*started.operationID));

    // The error must both reach the caller and be tracked as failed; the three earlier completions
    // are of another kind and do not count here.
    fake->failures.push_back(std::make_exception_ptr(std::runtime_error("server error")));
    EXPECT_THROW(world.run(legal.firstLegalAcceptance()), std::runtime_error);
    EXPECT_EQ(calls(tinglet::TrackedCall::Kind::failed),
              (std::vector<std::vector<std::string>>{{"legal", "first_legal_acceptance"}}));
}

TEST_F(LiveLegalClient, SkippingReportsStoresAndStreamsEachTime) {
    const auto legal = client();
    fake->cached = facts("1.0");
    fake->cached->shouldNotifyTermsOfService = true;
    auto stream = legal.stateStream();
    // Gives the stream time to start listening before the skips.
    world.runUntilIdle();
    EXPECT_TRUE(legal.cachedState()->termsOfService.shouldAcceptNewVersion);

    // Skipping the same version twice is not merged: each call gives its own event and its own
    // state.
    legal.skipTermsOfServiceUpdate();
    legal.skipTermsOfServiceUpdate();
    world.runUntilIdle();
    EXPECT_EQ(calls(tinglet::TrackedCall::Kind::event),
              (std::vector<std::vector<std::string>>(2, {"legal", "skip_terms_of_service_update"})));
    EXPECT_EQ(recorder->calls().front().event.info,
              (tinglet::DebugEvent::Info{{"version", brasko::JSONValue(std::string("2.0"))}}));
    // Both states have the flag cleared, so the stream does not open with the state from before
    // the skips, where it was set.
    for (int i = 0; i < 2; ++i) {
        const auto state = world.run(nextOf(stream));
        ASSERT_TRUE(state);
        EXPECT_FALSE(state->termsOfService.shouldAcceptNewVersion);
    }
    EXPECT_FALSE(legal.cachedState()->termsOfService.shouldAcceptNewVersion);
    // Read back through a new storage object with the same key, not through the client, so it
    // shows what was stored.
    EXPECT_EQ(getAndTrack(legalStorage("0123456789abcdef0123456789abcdef"), tinglet::Tinglet::noop()),
              LegalInternalState{"2.0"}) << "kept for the next launch";

    // A newer version is not suppressed by the skipped one.
    auto newer = *fake->cached;
    // Skipped is 2.0, accepted 1.0, current now 2.1: the skip matches by exact version, so the
    // terms are due again.
    newer.tosVersion = "2.1";
    fake->publish(newer);
    const auto published = world.run(nextOf(stream));
    ASSERT_TRUE(published);
    EXPECT_TRUE(published->termsOfService.shouldAcceptNewVersion);
}

// The inputs are consent changes, published setup responses and skips. Each is a prompt to compute
// the state anew from what is cached at delivery, so without a cached response there is nothing to
// deliver.
TEST_F(LiveLegalClient, TheStreamWaitsForACachedResponseAndMergesItsThreeInputs) {
    const auto legal = client();
    auto stream = legal.stateStream();
    world.runUntilIdle();
    consent->undecidedTracker = true;
    consent->changed();
    world.runUntilIdle();
    // The wait starts after the consent change was handled; had that queued a state, the task
    // would soon be done.
    auto pending = platform::startTask([&]() { return nextOf(stream); });
    world.runUntilIdle();
    EXPECT_FALSE(pending.isDone()) << "a consent change without a cached response delivers nothing";
    EXPECT_TRUE(recorder->calls().empty());

    fake->publish(facts());
    world.runUntilIdle();
    const auto first = world.run(pending);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->privacyNotice.shouldAcknowledgeNewVersion) << "computed with the pending consent";

    // Setting the field alone does not prompt the stream; the call to changed does.
    consent->shown = true;
    consent->changed();
    const auto second = world.run(nextOf(stream));
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->privacyNotice.shouldAcknowledgeNewVersion);

    // The cached response gone between a skip and its delivery: reported, dropped.
    legal.skipTermsOfServiceUpdate();
    // The skip found a version, but its delivery is still queued. Removing the response before the
    // queue runs leaves nothing to compute a state from.
    fake->cached.reset();
    world.runUntilIdle();
    const auto reported = recorder->calls().back();
    EXPECT_EQ(reported.event.categories, (std::vector<std::string>{"legal", "assertion_failure"}));
    EXPECT_EQ(reported.event.description, "cached_setup_response_missing");
}

}  // namespace
}  // namespace zntlegal::test
