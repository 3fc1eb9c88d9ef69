/*
 * Drives SessionManagerImpl through launches, background starts and listener signals, and checks
 * what it stores in the defaults and which start and end payloads reach the recording event
 * manager. The fixture owns the clock, the background flag, the id counter and the scheduler, and
 * hands them over through start(). Replacing the manager and calling start() again stands for a
 * new launch, because the defaults and the recorded events outlive the manager.
 */
#include <gtest/gtest.h>

#include "Nimbl/SessionManager.hpp"
#include "NimblTestSupport.hpp"
#include "ZNTChronel/TestScheduler.hpp"
#include "platform/testing/World.hpp"

namespace nimbl {
namespace {

class Sessions : public ::testing::Test {
protected:
    // The closures read now, background and next at each call, so a test can change them after the
    // start. With next at 0 the id ends in 000000000010, the second one in 11. The prefix leaves
    // room for two digits, so the counter works for 90 ids (10 to 99); from 100 on the text is too
    // long for a UUID.
    void start() {
        manager->start(SessionManagerDependencies{BackgroundChecker{[this] { return background; }}, events, false,
                                                  defaults, scheduler,
                                                  zntchronel::TimeProvider{[this] { return now; }, nullptr},
                                                  [this] { return platform::UUID::fromString(
                                                               "00000000-0000-0000-0000-0000000000" + std::to_string(10 + next++)).value(); },
                                                  listener});
    }
    std::vector<SessionStartPayload> starts() const {
        std::vector<SessionStartPayload> out;
        for (const auto& s : events->sessions) {
            if (const auto* p = std::get_if<SessionStartPayload>(&s)) out.push_back(*p);
        }
        return out;
    }
    std::vector<SessionEndPayload> ends() const {
        std::vector<SessionEndPayload> out;
        for (const auto& s : events->sessions) {
            if (const auto* p = std::get_if<SessionEndPayload>(&s)) out.push_back(*p);
        }
        return out;
    }
    // Read from the defaults at each call, so it shows what the next launch would find; empty when
    // no session is stored.
    std::optional<Session> stored() const {
        return defaults->get(SessionManagerImpl::lastSessionKey(), platform::JSONDecoder{});
    }

    platform::test::World world;
    std::shared_ptr<storages::KVStorage> defaults = test::worldDefaults();
    std::shared_ptr<test::RecordingEventManager> events = std::make_shared<test::RecordingEventManager>();
    std::shared_ptr<zntchronel::TestScheduler> scheduler = zntchronel::TestScheduler::make();
    SessionListener::ManualSessionListener manual = SessionListener::manual();
    // Starts from a copy of the manual witness, so manual has to stay declared above. The tests
    // trigger signals through manual and the manager receives them through this copy.
    SessionListener listener = [this] {
        SessionListener automatic = manual.witness;
        automatic.disableAutomaticSession = false;
        return automatic;
    }();
    platform::Date now = platform::Date::withTimeIntervalSince1970(1000);
    bool background = false;
    int next = 0;
    std::shared_ptr<SessionManagerImpl> manager = std::make_shared<SessionManagerImpl>();
};

TEST_F(Sessions, AFirstStartStoresASessionAndReportsItsStart) {
    start();
    ASSERT_EQ(starts().size(), 1u);
    EXPECT_TRUE(ends().empty());
    ASSERT_TRUE(stored());
    EXPECT_EQ(starts()[0].id, stored()->id);
    EXPECT_EQ(starts()[0].sessionStartDate, 1000);
    EXPECT_EQ(defaults->value(SessionManagerImpl::counterKey()), 0.0);
    EXPECT_EQ(defaults->get(SessionManagerImpl::lastForegroundSessionKey(), platform::JSONDecoder{}), stored());
    // The clock and the scheduler are separate. Both move by three seconds, the clock first, so
    // that timer work already sees 1003.
    now = platform::Date::withTimeIntervalSince1970(1003);
    scheduler->advance(platform::DispatchTimeInterval::seconds(3));
    EXPECT_EQ(defaults->value(SessionManagerImpl::counterKey()), 3.0);
}

TEST_F(Sessions, AStaleSessionIsEndedAsCrashedWithTheCounterOrMinusOne) {
    start();
    const Session first = *stored();
    // A duration of 42 shows that the counter was used: the clock still stands at 1000, so a
    // difference of dates would give 0.
    defaults->store(42.0, SessionManagerImpl::counterKey());
    manager = std::make_shared<SessionManagerImpl>();  // the next launch
    start();
    ASSERT_EQ(ends().size(), 1u);
    EXPECT_TRUE(ends()[0].crashed);
    EXPECT_EQ(ends()[0].sessionStartId, first.id);
    EXPECT_EQ(ends()[0].duration, 42.0);
    EXPECT_EQ(starts().size(), 2u);

    // Without a counter the length of the crashed session is unknown and is reported as -1. The
    // end from the launch before is still in the list, hence back() below.
    defaults->remove(SessionManagerImpl::counterKey());
    manager = std::make_shared<SessionManagerImpl>();
    start();
    EXPECT_EQ(ends().back().duration, -1);
}

TEST_F(Sessions, AStoredSessionWithAnEndDateIsClosedNormally) {
    // The stored end date decides: the duration is 130 - 100 = 30 seconds, with no counter in the
    // defaults, and the session does not count as crashed.
    defaults->setEncoded(Session{platform::UUID::random(), platform::Date::withTimeIntervalSince1970(100), {}, false,
                                 platform::Date::withTimeIntervalSince1970(130), 0},
                         SessionManagerImpl::lastSessionKey(), platform::JSONEncoder{});
    start();
    ASSERT_EQ(ends().size(), 1u);
    EXPECT_FALSE(ends()[0].crashed);
    EXPECT_EQ(ends()[0].duration, 30.0);
}

TEST_F(Sessions, AStartInTheBackgroundReportsNothingAndStoresNoSession) {
    background = true;
    start();
    EXPECT_TRUE(events->sessions.empty());
    EXPECT_FALSE(stored());
    EXPECT_FALSE(scheduler->scheduled().empty());  // the counter timer runs all the same
    (void)manager->currentSession();                 // in the background: a fresh session, nothing reported
    EXPECT_TRUE(events->sessions.empty());
}

TEST_F(Sessions, ListenerSignalsEndTheRunningSessionAndStartTheNext) {
    start();
    const Session first = *stored();
    manager->setSessionData(brasko::JSONValue("home"), "screen");
    manual.triggerSessionEnd();
    ASSERT_EQ(ends().size(), 1u);
    EXPECT_FALSE(ends()[0].crashed);
    EXPECT_EQ(ends()[0].sessionData.at("screen"), brasko::JSONValue("home"));
    // Ending a session clears the stored one, which is why the second end signal has nothing to
    // report. The last foreground session is kept apart and still has the ended id.
    EXPECT_FALSE(stored());
    EXPECT_EQ(manager->lastForegroundSession().id, first.id);
    manual.triggerSessionEnd();  // nothing stored: nothing more
    EXPECT_EQ(ends().size(), 1u);

    manual.triggerSessionStart();
    EXPECT_EQ(starts().size(), 2u);
    EXPECT_NE(stored()->id, first.id);
}

TEST_F(Sessions, MergingSessionDataReplacesGivenKeysAndKeepsTheRest) {
    start();
    manager->mergeSessionData({{"a", 0}, {"b", 2}});
    manager->mergeSessionData({{"a", 1}});
    // The second merge turned a from 0 into 1 and left b at 2.
    EXPECT_EQ(manager->currentSession().sessionData, (JSONDictionary{{"a", 1}, {"b", 2}}));
    manager->removeSessionData("b");
    EXPECT_EQ(manager->currentSession().sessionData, (JSONDictionary{{"a", 1}}));
}

TEST_F(Sessions, UseBeforeStartStops) {
    try {
        (void)manager->currentSession();
        ADD_FAILURE();
    } catch (const platform::FatalError& error) {
        EXPECT_EQ(error.message(), "Call start before using the SessionManager");
    }
}

}  // namespace
}  // namespace nimbl
