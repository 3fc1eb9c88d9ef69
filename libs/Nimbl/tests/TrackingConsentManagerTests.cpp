/*
 * Checks the gate for user actions against the two consents, the profiling-only and technical
 * event sets, and the consent record kept in the defaults. A manager has to be started with a
 * storage before it lets actions through or takes a consent. A second live manager started on the
 * same defaults plays the next launch.
 */
#include <gtest/gtest.h>

#include "Nimbl/TrackingConsentManager.hpp"
#include "NimblTestSupport.hpp"
#include "platform/testing/World.hpp"

namespace nimbl {
namespace {

class TrackingConsent : public ::testing::Test {
protected:
    platform::test::World world;
    // Left unstarted, since one test checks the state before start().
    TrackingConsentManager manager = TrackingConsentManager::live();
};

TEST_F(TrackingConsent, TheGateFollowsBothConsentsAndTheTwoEventSets) {
    manager.addProfilingOnlyEvents({"profiled"});
    manager.start(test::worldDefaults());
    struct Case {
        bool analytics;
        bool profiling;
        bool ordinary;
        bool profiled;
    };
    const Case cases[] = {
        {true, true, true, true},
        {false, true, true, true},   // profiling alone suffices for ordinary actions
        {true, false, true, false},  // profiling-only actions need profiling
        {false, false, false, false},
    };
    // Both consents are set for each row, so no row depends on the one before. The two flags in
    // the failure text identify the row: 01 is profiling alone.
    for (const auto& c : cases) {
        manager.setAnalyticsTrackingConsent(c.analytics);
        manager.setProfilingTrackingConsent(c.profiling);
        EXPECT_EQ(manager.canTrackUserAction("tap"), c.ordinary) << c.analytics << c.profiling;
        EXPECT_EQ(manager.canTrackUserAction("profiled"), c.profiled) << c.analytics << c.profiling;
        for (const char* technical : {"privacy_settings_updated", "first_party_analytics_disabled", "asa_attribution"}) {
            EXPECT_TRUE(manager.canTrackUserAction(technical)) << technical;
        }
    }
    // The last row left both consents off, so it is the technical set that lets this action
    // through.
    manager.addTechnicalEvents({"profiled"});  // in both sets: technical wins
    EXPECT_TRUE(manager.canTrackUserAction("profiled"));
}

TEST_F(TrackingConsent, BeforeStartEverythingIsRefusedAndTheSettersStop) {
    EXPECT_FALSE(manager.canTrackUserAction("tap"));
    EXPECT_FALSE(manager.canTrackUserAction("privacy_settings_updated"));
    try {
        manager.setAnalyticsTrackingConsent(false);
        ADD_FAILURE();
    } catch (const platform::FatalError& error) {
        EXPECT_EQ(error.message(), "TrackingConsentManager not started yet");
    }
}

TEST_F(TrackingConsent, ConsentIsKeptAcrossLaunchesAndAnIncompleteRecordMeansGranted) {
    manager.start(test::worldDefaults());
    manager.setProfilingTrackingConsent(false);
    auto relaunched = TrackingConsentManager::live();
    // The new manager has to be told its profiling-only events again. Otherwise profiled would
    // count as an ordinary action and pass on the analytics consent, which is still granted.
    relaunched.addProfilingOnlyEvents({"profiled"});
    relaunched.start(test::worldDefaults());
    EXPECT_FALSE(relaunched.canTrackUserAction("profiled"));
    EXPECT_EQ(test::worldDefaults()->get(TrackingConsentManager::storageKey(), platform::JSONDecoder{}),
              (TrackingConsentManager::TrackingConsent{true, false}));

    // The missing profiling entry reads as granted, although false was stored before. That consent
    // alone also lets tap through.
    test::worldDefaults()->set(platform::PropertyList(platform::Data::fromString(R"({"analytics":false})")),
                               TrackingConsentManager::storageKey());
    auto incomplete = TrackingConsentManager::live();
    incomplete.addProfilingOnlyEvents({"profiled"});
    incomplete.start(test::worldDefaults());
    EXPECT_TRUE(incomplete.canTrackUserAction("profiled"));
    EXPECT_TRUE(incomplete.canTrackUserAction("tap"));
}

}  // namespace
}  // namespace nimbl
