/*
 * Drives the live consent client end to end against a recorder that stands in for the analytics
 * service. Starting the client reads stored answers from a user property, resolves a consent for
 * each registered tracker, runs the behaviours of decided ones and writes the result back; saving
 * goes through the same manager and reports an event when something changed. The fixture drains
 * the queue after each start and save, so the checks see finished work. Further cases cover the
 * mapping to public state, the merging of the property and the way the privacy link reaches the
 * banner, the settings screen and the event.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ConsentTestSupport.hpp"
#include "Nimbl/NimblRecorder.hpp"
#include "TrackingConsentScreens.hpp"
#include "ZNTLegalImplementation/PrivacyAnalytics.hpp"
#include "ZNTLegalImplementation/TrackingConsentClientLive.hpp"
#include "ZNTLegalImplementation/TrackingConsentPublicState.hpp"
#include "Vantor/AppSettings.hpp"
#include "ZNTLegalImplementation/Banner.hpp"
#include "ZNTLegalImplementation/SettingsView.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/testing/World.hpp"

namespace zntlegal {
namespace {

using test::analyticsInfo;
using test::profilingInfo;
using C = TrackerConsent;
using RecordKind = nimbl::NimblRecorder::Kind;

// A live client over a recording analytics facade; behaviours log "id=flag".
class LiveConsent : public ::testing::Test {
protected:
    // The behaviours append to behaviourCalls as they run, so the vector shows both which trackers
    // were told and in what order.
    std::vector<TrackerToRegister> registrations(const std::vector<TrackerInfo>& infos) {
        return test::loggingRegistrations(infos, behaviourCalls);
    }
    // Stored answers must be put in place with storeProperty before this call, since starting is
    // what reads them. It may be called again on the same client, which some cases use to replay a
    // launch.
    void start(const std::vector<TrackerInfo>& infos,
               StrategyWhenAddingNewTrackers strategy = StrategyWhenAddingNewTrackers::neverAskAndFallbackToDeny) {
        client().start(registrations(infos), strategy, UIBuilder::standard(test::plainStyle()));
        world.runUntilIdle();
    }
    const TrackingConsentClient& client() const { return live.client; }
    void storeProperty(nimbl::NimblDictionary property) {
        nimbl->userInfoValue[std::string(kPrivacySettingsProperty)] = nimbl::NimblValue(std::move(property));
    }
    nimbl::NimblDictionary property() { return storedPrivacySettings(*nimbl); }
    std::vector<C> consents() { return test::consentsOf(manager->read().trackers); }
    // Goes straight to the shared context, without a screen, and waits first for the save itself
    // and then for whatever work it queued.
    void save(const TrackingPreferences& preferences) {
        world.run(live.context->saveTrackingPreferences(preferences));
        world.runUntilIdle();
    }
    std::optional<TrackingConsentState> cached() { return world.run(client().cachedState()); }
    // Picks the settings-updated events out of the recorded user actions, so other actions do not
    // disturb the counts.
    std::vector<nimbl::NimblRecorder::Call> updatedEvents() {
        std::vector<nimbl::NimblRecorder::Call> out;
        for (const auto& call : nimbl->calls(RecordKind::userAction))
            if (call.name == kPrivacySettingsUpdatedEvent) out.push_back(call);
        return out;
    }

    // First member, hence built first and destroyed last, after the client and its manager.
    platform::test::World world;
    std::shared_ptr<nimbl::NimblRecorder> nimbl = std::make_shared<nimbl::NimblRecorder>();
    std::shared_ptr<TrackingConsentStateManager> manager = std::make_shared<TrackingConsentStateManager>();
    std::optional<platform::URL> url = platform::URL::make("https://quorvo.app/privacy");
    // The link is fetched through a closure over the fixture, so a test can reset url after
    // construction and still change what is reported. nimbl and manager are passed in here and
    // must therefore be declared above.
    detail::LiveTrackingConsent live = detail::makeLiveTrackingConsent([this] { return url; }, nimbl, manager);
    std::vector<std::string> behaviourCalls;
};

nimbl::NimblDictionary flags(std::map<std::string, bool> values) {
    nimbl::NimblDictionary out;
    for (auto& [k, v] : values) out.emplace(k, nimbl::NimblValue(v));
    return out;
}

// With nothing stored, no tracker is decided: behaviours stay silent and no user property is
// written, because an undecided tracker must not be recorded as a refusal.
TEST_F(LiveConsent, FirstStartLeavesEverythingUndefinedAndAsksForTheBanner) {
    start({analyticsInfo("analytics.a"), profilingInfo("profiling.p")});
    EXPECT_EQ(consents(), (std::vector<C>{C::undefined, C::undefined}));
    EXPECT_TRUE(behaviourCalls.empty());
    EXPECT_TRUE(nimbl->calls(RecordKind::userInfo).empty());
    // Both parts sit in one recorded name, separated by a comma, so a single entry is expected.
    EXPECT_EQ(nimbl->names(RecordKind::technicalEvents),
              std::vector<std::string>{"first_party_analytics_disabled,privacy_settings_updated"});
    auto state = cached();
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->shouldShow.isBanner());
    // The public map holds plain flags, so undefined reads as false there; the banner request is
    // what tells an open question from a refusal.
    EXPECT_EQ(state->trackers.at(analyticsInfo("analytics.a")), false);
}

// A second launch, with an answer for each registered tracker: consents are restored, behaviours
// run in registration order with the stored flag, and no banner is needed.
TEST_F(LiveConsent, RelaunchRestoresStoredConsentsRunsBehavioursAndMergesTheProperty) {
    storeProperty(flags({{"analytics.a", true}, {"profiling.p", false}, {"analytics.znt", false}}));
    start({analyticsInfo("analytics.a"), profilingInfo("profiling.p")});
    EXPECT_EQ(consents(), (std::vector<C>{C::accepted, C::denied}));
    EXPECT_EQ(behaviourCalls, (std::vector<std::string>{"analytics.a=1", "profiling.p=0"}));
    // Ids nobody registers stay in the property.
    EXPECT_EQ(property(), flags({{"analytics.a", true}, {"profiling.p", false}, {"analytics.znt", false}}));
    auto state = cached();
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->shouldShow.isBanner());
}

// A new tracker takes over an accepted answer from its category under both strategies, so
// analytics.new follows analytics.a. The strategy matters where the category was denied:
// profiling.new becomes denied with the fallback and stays undefined when the user is to be asked.
TEST_F(LiveConsent, NewTrackersFollowTheirCategoryOrTheStrategy) {
    struct Case {
        StrategyWhenAddingNewTrackers strategy;
        std::vector<C> expected;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases{
        {StrategyWhenAddingNewTrackers::neverAskAndFallbackToDeny,
         {C::accepted, C::accepted, C::denied, C::denied},
         {"analytics.a=1", "analytics.new=1", "profiling.p=0", "profiling.new=0"}},
        {StrategyWhenAddingNewTrackers::askInsteadOfFallbackingToDeny,
         {C::accepted, C::accepted, C::denied, C::undefined},
         {"analytics.a=1", "analytics.new=1", "profiling.p=0"}},
    };
    for (const auto& c : cases) {
        // The previous start wrote its result back into the property. Left there, profiling.new
        // would already have a stored answer in the second case and would no longer count as new.
        nimbl->userInfoValue.clear();
        behaviourCalls.clear();
        storeProperty(flags({{"analytics.a", true}, {"profiling.p", false}}));
        start({analyticsInfo("analytics.a"), analyticsInfo("analytics.new"), profilingInfo("profiling.p"),
               profilingInfo("profiling.new")},
              c.strategy);
        EXPECT_EQ(consents(), c.expected);
        EXPECT_EQ(behaviourCalls, c.calls);
        // Four behaviour calls mean that profiling.new was decided, and just then does it appear
        // in the property; an undefined tracker is left out.
        EXPECT_EQ(property().count("profiling.new"), c.calls.size() == 4u ? 1u : 0u);
        EXPECT_EQ(property().at("analytics.new"), nimbl::NimblValue(true));
    }
}

TEST_F(LiveConsent, UnusableStoredPropertiesCountAsNoAnswer) {
    struct Case {
        const char* name;
        nimbl::NimblValue value;
    };
    // One value that is not a flag spoils the whole property: the valid answer for analytics.a
    // beside it is not used either.
    nimbl::NimblDictionary oneText = flags({{"analytics.a", true}});
    oneText.emplace("profiling.p", nimbl::NimblValue("yes"));
    // The stale id is accepted and looks like analytics, but it belongs to no registered tracker,
    // so it does not lend its answer to analytics.a.
    const std::vector<Case> cases{{"one text value", nimbl::NimblValue(oneText)},
                                  {"not a map", nimbl::NimblValue("analytics.a")},
                                  {"only stale ids", nimbl::NimblValue(flags({{"analytics.gone", true}}))}};
    for (const auto& c : cases) {
        // Overwrites the whole property, so nothing from the previous case can leak into this one.
        nimbl->userInfoValue[std::string(kPrivacySettingsProperty)] = c.value;
        start({analyticsInfo("analytics.a"), profilingInfo("profiling.p")});
        EXPECT_EQ(consents(), (std::vector<C>{C::undefined, C::undefined})) << c.name;
        EXPECT_TRUE(behaviourCalls.empty()) << c.name;
    }
    // The parser separates a property it cannot read, which gives no result, from an empty one,
    // which gives an empty map.
    EXPECT_FALSE(privacySettingsFromNimblProperty(oneText));
    EXPECT_EQ(privacySettingsFromNimblProperty({}), (std::map<std::string, bool>{}));
}

// One save has to reach the manager, the behaviours, the user property, the event and the public
// state. Repeating the same answer changes no consent, so the behaviours stay at two calls and the
// event count at one.
TEST_F(LiveConsent, SaveAppliesPublishesAndReportsOnlyWhenSomethingChanged) {
    start({analyticsInfo("analytics.a"), profilingInfo("profiling.p")});
    save(TrackingPreferences::acceptAll());
    EXPECT_EQ(consents(), (std::vector<C>{C::accepted, C::accepted}));
    EXPECT_EQ(behaviourCalls, (std::vector<std::string>{"analytics.a=1", "profiling.p=1"}));
    EXPECT_EQ(property(), flags({{"analytics.a", true}, {"profiling.p", true}}));
    auto events = updatedEvents();
    // Checked before events[0] is read, and it also shows that the start itself added no such
    // event.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].parameters.at("privacy_settings"),
              nimbl::NimblValue(flags({{"analytics.a", true}, {"profiling.p", true}})));
    EXPECT_EQ(events[0].parameters.at("privacy_policy_url"), nimbl::NimblValue("https://quorvo.app/privacy"));
    auto state = cached();
    ASSERT_TRUE(state);
    // Nothing is undefined any more, so the banner request is gone from the cached state.
    EXPECT_FALSE(state->shouldShow.isBanner());

    save(TrackingPreferences::acceptAll());
    EXPECT_EQ(behaviourCalls.size(), 2u);
    EXPECT_EQ(updatedEvents().size(), 1u);
}

TEST_F(LiveConsent, CustomSaveLeavingOneUndefinedMergesOnlyTheDecidedOnes) {
    // Must come before the save, as the event looks up the link when it is reported.
    url.reset();
    start({analyticsInfo("analytics.a"), profilingInfo("profiling.p")});
    // Names one of two trackers; profiling.p is not mentioned and keeps its undefined consent, so
    // its behaviour does not run.
    save(TrackingPreferences::custom({{"analytics.a", false}}));
    EXPECT_EQ(consents(), (std::vector<C>{C::denied, C::undefined}));
    EXPECT_EQ(behaviourCalls, (std::vector<std::string>{"analytics.a=0"}));
    // The property and the event differ on purpose here: the property omits the undecided
    // profiling.p, so the next launch can still ask, while the event below lists it as false.
    EXPECT_EQ(property(), flags({{"analytics.a", false}}));
    auto events = updatedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].parameters.count("privacy_policy_url"), 0u);
    EXPECT_EQ(events[0].parameters.at("privacy_settings"),
              nimbl::NimblValue(flags({{"analytics.a", false}, {"profiling.p", false}})));
    // One undefined tracker is enough to keep the banner.
    EXPECT_TRUE(cached()->shouldShow.isBanner());
}

// Before start there are no trackers and no UI builder. A save then finds an empty list and has
// nothing to change or report, the cached state is empty, and asking for the settings screen stops
// with a fixed message.
TEST_F(LiveConsent, BeforeStartSavesChangeNothingAndScreensStop) {
    EXPECT_FALSE(cached());
    save(TrackingPreferences::acceptAll());
    EXPECT_TRUE(manager->read().trackers.empty());
    EXPECT_TRUE(updatedEvents().empty());
    try {
        client().showSettingsUI([](std::shared_ptr<platform::ui::ViewController>) {});
        FAIL() << "no settings screen before start";
    } catch (const platform::FatalError& error) {
        EXPECT_EQ(error.message(), kNoUIBuilderMessage);
    }
}

TEST_F(LiveConsent, PublicStateLagsUntilStoredAndLateSubscribersGetNoReplay) {
    std::vector<TrackingConsentState> first;
    // The stream is made before start, so the state published by start lands in it.
    auto stream = client().state();
    auto consumer = platform::startTask([&]() -> platform::Task<void> {
        while (auto state = co_await stream.next()) first.push_back(*state);
    });
    start({analyticsInfo("analytics.a")});
    // Starting publishes once, with the finished result, and not once for each tracker.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(first[0].shouldShow.isBanner());

    std::vector<TrackingConsentState> late;
    auto lateStream = client().state();
    auto lateConsumer = platform::startTask([&]() -> platform::Task<void> {
        while (auto state = co_await lateStream.next()) late.push_back(*state);
    });
    // Lets the late consumer reach its first wait. It receives nothing, because a new stream
    // carries later changes and not the current state; a caller who needs that asks for the cached
    // state.
    world.runUntilIdle();
    EXPECT_TRUE(late.empty());

    // The flag alone still publishes a state equal in content.
    manager->write([](TrackingConsentInternalState& s) { s.hasShownPPAckInCurrentSession = true; });
    world.runUntilIdle();
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(late.size(), 1u);
    // The flag is not part of the public state, so this second value equals the first; subscribers
    // must expect repeats, as equal states are not filtered out.
    EXPECT_EQ(late[0], first[0]);
    // Both coroutines hold references to local vectors and streams, so they are cancelled and
    // given a chance to finish before those go out of scope.
    consumer.cancel();
    lateConsumer.cancel();
    world.runUntilIdle();
}

TEST(PublicConsentState, MapsUndefinedToBannerAndLaterEqualInfoWins) {
    // The controller it returns is null, which is enough here because no presenter is called.
    auto factory = [] { return std::shared_ptr<platform::ui::ViewController>(); };
    EXPECT_EQ(publicState({}, factory), TrackingConsentState{});
    TrackingConsentInternalState internal;
    // Ten accepted trackers followed by a single undefined one: the banner is requested however
    // few questions are open. Denying that last one then clears the request.
    for (int i = 0; i < 10; ++i)
        internal.trackers.push_back(test::tracker(analyticsInfo("a" + std::to_string(i)), C::accepted));
    internal.trackers.push_back(test::tracker(profilingInfo("p"), C::undefined));
    EXPECT_TRUE(publicState(internal, factory).shouldShow.isBanner());
    internal.trackers.back().consent = C::denied;
    auto state = publicState(internal, factory);
    EXPECT_FALSE(state.shouldShow.isBanner());
    EXPECT_FALSE(state.trackers.at(profilingInfo("p")));

    // Two trackers with equal info share one key in the public map. The later one is denied and
    // wins, so the entry reads false and not true.
    TrackingConsentInternalState dup{{test::tracker(analyticsInfo("x"), C::accepted),
                                      test::tracker(analyticsInfo("x"), C::denied)}};
    auto dupState = publicState(dup, factory);
    ASSERT_EQ(dupState.trackers.size(), 1u);
    EXPECT_FALSE(dupState.trackers.at(analyticsInfo("x")));
}

// Merging overwrites the ids it is given and leaves the rest alone, so flags owned by other code
// survive: analytics.znt turns false while profiling.adjust stays true.
TEST(PrivacyAnalyticsProperty, MergeKeepsOtherIdsAndReplacesNonMaps) {
    platform::test::World world;
    nimbl::NimblRecorder recorder;
    recorder.userInfoValue["privacy_settings"] = nimbl::NimblValue(flags({{"analytics.znt", true}, {"profiling.adjust", true}}));
    mergePrivacySettingsProperty(recorder, {{"analytics.znt", false}});
    EXPECT_EQ(storedPrivacySettings(recorder), flags({{"analytics.znt", false}, {"profiling.adjust", true}}));
    // A value that is not a map reads as empty, and the merge below then replaces it with a new
    // map instead of failing.
    recorder.userInfoValue["privacy_settings"] = nimbl::NimblValue("text");
    EXPECT_TRUE(storedPrivacySettings(recorder).empty());
    mergePrivacySettingsProperty(recorder, {{"analytics.a", true}});
    EXPECT_EQ(storedPrivacySettings(recorder), flags({{"analytics.a", true}}));
}

// Follows the privacy link from the cached setup answer to the places that use it: the banner, the
// settings model, its description row and the updated event. Without a cached answer the link must
// be missing from them all, with the screens still working.
TEST(LiveConsentPrivacyLink, ComesFromTheCachedSetupAnswerOrIsAbsentEverywhere) {
    platform::test::World world;
    platform::Bundle::setMainBundlePath(ZNTLEGAL_RESOURCES);
    auto cachedClient = vantor::Vantor<vantor::AppSettings>::withDefaultResponse(vantor::AppSettings(false), {});
    auto uncachedClient = cachedClient;
    // Just the copy is changed, so cachedClient keeps answering from its cache.
    uncachedClient.cachedSetupResponse = [] { return std::optional<vantor::SetupResponse<vantor::AppSettings>>(); };
    const auto expected = vantor::VantorModels::SpecialSettings::placeholderDocumentsURL();

    for (bool cached : {true, false}) {
        auto recorder = std::make_shared<nimbl::NimblRecorder>();
        auto manager = std::make_shared<TrackingConsentStateManager>();
        auto client = liveTrackingConsentClient(cached ? cachedClient : uncachedClient, recorder, manager);
        // Supplies the trackers and the UI builder; without it neither the banner nor the settings
        // screen below could be made.
        client.start({{analyticsInfo("analytics.a"), [](bool) {}}},
                     StrategyWhenAddingNewTrackers::neverAskAndFallbackToDeny, UIBuilder::standard(test::plainStyle()));
        world.runUntilIdle();
        const std::optional<platform::URL> link = cached ? std::optional<platform::URL>(expected) : std::nullopt;

        auto state = world.run(client.cachedState());
        ASSERT_TRUE(state && state->shouldShow.isBanner());
        // The presenter yields a callable and the second pair of parentheses runs it, so this
        // builds the real banner controller. The cast gives null for another controller type,
        // which the next check catches.
        auto banner = std::dynamic_pointer_cast<BannerUIViewController>((*state->shouldShow.presenter())());
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(banner->privacyPolicyURL, link);

        auto settings = std::dynamic_pointer_cast<SettingsViewController>(
            client.showSettingsUI([](std::shared_ptr<platform::ui::ViewController>) {}));
        ASSERT_NE(settings, nullptr);
        // The view has to be loaded and the queue drained before the model is read, since nobody
        // puts this controller on screen here.
        settings->loadViewIfNeeded();
        world.runUntilIdle();
        const auto& model = settings->rootView().model();
        ASSERT_TRUE(model);
        EXPECT_EQ(model->privacyPolicyURL, link);
        // Cell 0 is the description row; std::get throws if another kind of cell takes that place.
        EXPECT_EQ(std::get<SettingsTableViewContainerVM::Cell::Description>(model->settingsTableViewVM.cells[0].value)
                      .model.privacyPolicyURL,
                  link);

        // Goes through the store of the real screen, so the tap runs the reducer and the live save
        // together.
        settings->viewStore().send({SettingsViewAction::DidTapAcceptAll{}});
        world.runUntilIdle();
        auto updates = recorder->calls(RecordKind::userAction);
        // The tap records an action of its own too, so the updated event is looked for at the end
        // of the list.
        ASSERT_EQ(updates.back().name, kPrivacySettingsUpdatedEvent);
        EXPECT_EQ(updates.back().parameters.count("privacy_policy_url"), cached ? 1u : 0u);
    }
}

}  // namespace
}  // namespace zntlegal
