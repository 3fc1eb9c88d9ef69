/*
 * Pins down the consent model that the client builds on: raw values and coding, equality and
 * hashing, the pure functions over tracker lists, and the manager that publishes state. The list
 * functions return new lists and keep length and order, except for the upsert, which edits its
 * argument and may append. The last case writes to the manager and reads the results from a
 * stream, which needs a running test world; the others are plain calls.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ConsentTestSupport.hpp"
#include "ZNTLegalImplementation/TrackingConsentState.hpp"
#include "platform/foundation/DecodingError.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/testing/World.hpp"

namespace zntlegal {
namespace {

using test::analyticsInfo;
using test::consentsOf;
using test::profilingInfo;
using test::tracker;
using C = TrackerConsent;

// a1 (undefined), p1 (accepted), a2 (denied), p2 (undefined)
TrackerList mixedList() {
    // The categories alternate, so an operation that handled neighbours instead of matching
    // categories, or that regrouped the list, would show up in the expected vectors.
    return {tracker(analyticsInfo("a1"), C::undefined), tracker(profilingInfo("p1"), C::accepted),
            tracker(analyticsInfo("a2"), C::denied), tracker(profilingInfo("p2"), C::undefined)};
}

TEST(TrackerConsentModel, RawValuesRoundTripAndOutOfRangeYieldsNothing) {
    for (int raw : {0, 1, 2}) EXPECT_EQ(rawValue(*trackerConsent(raw)), raw);
    EXPECT_EQ(trackerConsent(2), C::accepted);
    // Raw values on either side of the range 0 to 2 give an empty result, so a caller must check
    // before dereferencing.
    EXPECT_FALSE(trackerConsent(3));
    EXPECT_FALSE(trackerConsent(-1));

    platform::JSONEncoder encoder;
    // Consents are coded as bare numbers, undefined as 0, denied as 1 and accepted as 2;
    // renumbering them would change the meaning of data already encoded.
    EXPECT_EQ(std::string(encoder.encode(std::vector<C>{C::undefined, C::accepted}).view()), "[0,2]");
    platform::JSONDecoder decoder;
    EXPECT_EQ(decoder.decode<std::vector<C>>(std::string_view("[1,2]")), (std::vector<C>{C::denied, C::accepted}));
    // When decoding, an unknown number is an error and does not quietly become undefined.
    EXPECT_THROW(decoder.decode<C>(std::string_view("3")), platform::DecodingError);
}

TEST(TrackerConsentModel, EqualityIgnoresBehaviourButNotTheSessionFlag) {
    int calls = 0;
    auto a = tracker(analyticsInfo("a"), C::accepted);
    auto b = a;
    // Callbacks cannot be compared, so equality leaves them out; two trackers with the same info
    // and consent are equal whatever they run.
    b.behaviour.callback = [&](bool) { ++calls; };
    EXPECT_EQ(a, b);
    // The hash leaves the consent out although equality includes it. That is allowed: equal
    // trackers still hash alike, and the two unequal ones here merely collide.
    EXPECT_EQ(std::hash<TrackingConsentInternalState::Tracker>{}(a),
              std::hash<TrackingConsentInternalState::Tracker>{}(tracker(analyticsInfo("a"), C::denied)));
    b.consent = C::denied;
    EXPECT_NE(a, b);

    // The session flag does take part in equality, so states with the same trackers can still
    // differ.
    TrackingConsentInternalState s1{{a}, false};
    TrackingConsentInternalState s2{{a}, true};
    EXPECT_NE(s1, s2);
}

TEST(TrackerListOperations, QueriesAndCategorySwitch) {
    // An empty list has no open question, and neither has a denied tracker, since a refusal is an
    // answer.
    EXPECT_FALSE(hasUndefinedConsent({}));
    EXPECT_TRUE(hasUndefinedConsent(mixedList()));
    EXPECT_FALSE(hasUndefinedConsent({tracker(analyticsInfo("a"), C::denied)}));

    auto analytics = trackersOf(TrackerCategory::analytics, mixedList());
    ASSERT_EQ(analytics.size(), 2u);
    EXPECT_EQ(analytics[0].id(), "a1");
    EXPECT_EQ(analytics[1].id(), "a2");

    // The two analytics trackers at positions 0 and 2 become accepted; p1 and the undefined p2
    // keep their values.
    EXPECT_EQ(consentsOf(settingConsent(TrackerCategory::analytics, true, mixedList())),
              (std::vector<C>{C::accepted, C::accepted, C::accepted, C::undefined}));
    EXPECT_EQ(consentsOf(settingConsent(TrackerCategory::profiling, false, mixedList())),
              (std::vector<C>{C::undefined, C::denied, C::denied, C::denied}));
    TrackerList onlyProfiling{tracker(profilingInfo("p"), C::undefined)};
    // Switching a category that has no trackers returns an equal list.
    EXPECT_EQ(settingConsent(TrackerCategory::analytics, true, onlyProfiling), onlyProfiling);
}

// The flattened map cannot tell undefined from denied: a1 and a2 both read false. The id alone is
// the key, so trackers of different categories sharing one id collapse, and the later denied x
// replaces the accepted one.
TEST(TrackerListOperations, ConsentsByIDMapsUndefinedToFalseAndLaterDuplicateWins) {
    EXPECT_EQ(consentsByID(mixedList()),
              (std::map<std::string, bool>{{"a1", false}, {"a2", false}, {"p1", true}, {"p2", false}}));
    TrackerList dup{tracker(analyticsInfo("x"), C::accepted), tracker(profilingInfo("x"), C::denied)};
    EXPECT_EQ(consentsByID(dup), (std::map<std::string, bool>{{"x", false}}));
}

TEST(TrackerListOperations, UpsertReplacesTheFirstMatchInPlaceOrAppends) {
    TrackerList list{tracker(analyticsInfo("x"), C::undefined), tracker(analyticsInfo("y"), C::undefined),
                     tracker(analyticsInfo("x"), C::undefined)};
    // An empty tracker leaves the list as it is; it does not remove the entry with that id.
    upsertTracker(std::nullopt, "x", list);
    EXPECT_EQ(consentsOf(list), (std::vector<C>{C::undefined, C::undefined, C::undefined}));
    // The list is x, y, x. The first x is replaced where it stands and the second one stays
    // undefined.
    upsertTracker(tracker(analyticsInfo("x"), C::accepted), "x", list);
    EXPECT_EQ(consentsOf(list), (std::vector<C>{C::accepted, C::undefined, C::undefined}));
    // No entry has the id z, so the tracker is added at the end and the others keep their
    // positions.
    upsertTracker(tracker(analyticsInfo("z"), C::denied), "z", list);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[3].id(), "z");
}

TEST(TrackerListOperations, ApplyingEachAnswerKeepsLengthAndOrder) {
    struct Case {
        const char* name;
        TrackingPreferences preferences;
        std::vector<C> expected;
    };
    // A custom answer touches just the ids it names. With a1 true and p1 false, a2 stays denied
    // and p2 stays undefined; an empty answer or an unknown id changes nothing and adds no
    // tracker.
    const std::vector<Case> cases{
        {"deny all", TrackingPreferences::denyAll(), {C::denied, C::denied, C::denied, C::denied}},
        {"accept all", TrackingPreferences::acceptAll(), {C::accepted, C::accepted, C::accepted, C::accepted}},
        {"empty custom", TrackingPreferences::custom({}), {C::undefined, C::accepted, C::denied, C::undefined}},
        {"unknown id", TrackingPreferences::custom({{"nobody", true}}),
         {C::undefined, C::accepted, C::denied, C::undefined}},
        {"custom", TrackingPreferences::custom({{"a1", true}, {"p1", false}}),
         {C::accepted, C::denied, C::denied, C::undefined}},
    };
    for (const auto& c : cases) {
        // Each case starts from a new list, so the answers do not build on one another.
        const auto out = applying(c.preferences, mixedList());
        EXPECT_EQ(consentsOf(out), c.expected) << c.name;
        ASSERT_EQ(out.size(), 4u);
        EXPECT_EQ(out[0].id(), "a1");
        EXPECT_EQ(out[3].id(), "p2");
    }
    EXPECT_TRUE(applying(TrackingPreferences::acceptAll(), {}).empty());
}

TEST(TrackingConsentStateManagerTests, WritesPublishTheWholeStateToSubscribers) {
    platform::test::World world;
    auto manager = std::make_shared<TrackingConsentStateManager>();
    EXPECT_TRUE(manager->read().trackers.empty());
    EXPECT_FALSE(manager->read().hasShownPPAckInCurrentSession);

    std::vector<TrackingConsentInternalState> received;
    // Made before the writes, so that both are delivered to it.
    auto stream = manager->sequenceMulticast->makeStream();
    auto consumer = platform::startTask([&]() -> platform::Task<void> {
        while (auto state = co_await stream.next()) received.push_back(*state);
    });
    // Lets the consumer start and wait on the stream before anything is written.
    world.runUntilIdle();
    // Two writes follow without draining the queue in between, and two states still arrive: writes
    // are not merged into one. The second state carries the tracker from the first write, so a
    // subscriber gets the whole state and not just the change.
    manager->write([](TrackingConsentInternalState& s) { s.trackers = {tracker(analyticsInfo("a"), C::denied)}; });
    manager->write([](TrackingConsentInternalState& s) { s.hasShownPPAckInCurrentSession = true; });
    world.runUntilIdle();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].trackers.size(), 1u);
    EXPECT_TRUE(received[1].hasShownPPAckInCurrentSession);
    EXPECT_EQ(manager->read(), received[1]);
    // The consumer refers to the local vector and stream, so it is cancelled and allowed to finish
    // before the test returns.
    consumer.cancel();
    world.runUntilIdle();
}

}  // namespace
}  // namespace zntlegal
