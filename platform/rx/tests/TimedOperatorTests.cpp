// Operators that read the clock or hop to the main executor, driven on the
// manual clock with the deterministic executors.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/rx/MainScheduler.hpp"
#include "platform/testing/World.hpp"
#include "platform/rx/PublishSubject.hpp"
#include "RecordingObserver.hpp"

namespace platform::rx {
namespace {

using namespace std::chrono_literals;
using testing::Recorder;

// Time stands still in these tests until `world` is advanced, so each expected moment can be
// checked to the millisecond. GoogleTest builds a new fixture for each test, so no clock or queued
// work carries over; `world` comes first so that it is in place before the scheduler is fetched.
class TimedOperatorTest : public ::testing::Test {
protected:
    platform::test::World world;
    SchedulerPtr main = MainScheduler::instance();
};

TEST_F(TimedOperatorTest, DebounceSendsTheLastValueOnceTheSourceWasQuietLongEnough) {
    PublishSubject<int> states;
    Recorder<int> recorder;
    states.debounce(100ms, main).subscribe(recorder.observer());
    states.onNext(1);
    world.advance(60ms);
    // Restarts the wait. 1 was due at 100 ms, but 2 arrives at 60 ms and replaces it, due at 160
    // ms: nothing is out at 159 ms, and 2 follows at 160 ms.
    states.onNext(2);
    world.advance(99ms);
    EXPECT_TRUE(recorder.values.empty());
    world.advance(1ms);
    EXPECT_EQ(recorder.values, std::vector<int>{2});
    states.onNext(3);
    world.advance(100ms);
    EXPECT_EQ(recorder.values, (std::vector<int>{2, 3}));
}

TEST_F(TimedOperatorTest, DebounceCompletionFlushesAndAnErrorDropsTheWaitingValue) {
    PublishSubject<int> completing;
    Recorder<int> flushed;
    completing.debounce(100ms, main).subscribe(flushed.observer());
    completing.onNext(1);
    // The waiting 1 is sent at once, before the completion, without the clock moving.
    completing.onCompleted();
    EXPECT_EQ(flushed.values, std::vector<int>{1});
    EXPECT_EQ(flushed.completions, 1);

    PublishSubject<int> failing;
    Recorder<int> dropped;
    failing.debounce(100ms, main).subscribe(dropped.observer());
    failing.onNext(1);
    failing.onError(std::runtime_error("x"));
    // Goes far past the 100 ms wait, to show that the dropped value does not turn up after the
    // error.
    world.advance(1s);
    EXPECT_TRUE(dropped.values.empty());
    EXPECT_EQ(dropped.errors.size(), 1U);
}

TEST_F(TimedOperatorTest, DisposingADebounceStopsTheWaitingValue) {
    PublishSubject<int> states;
    Recorder<int> recorder;
    Disposable subscription = states.debounce(100ms, main).subscribe(recorder.observer());
    states.onNext(1);
    // Must also cancel the timer already running for 1, not just later values.
    subscription.dispose();
    world.advance(1s);
    EXPECT_TRUE(recorder.values.empty());
}

TEST_F(TimedOperatorTest, ThrottleLatestPassesTheFirstAtOnceAndTheLastOfEachPeriod) {
    PublishSubject<int> index;
    Recorder<int> recorder;
    index.throttle(300ms, true, main).subscribe(recorder.observer());
    index.onNext(0);
    EXPECT_EQ(recorder.values, std::vector<int>{0});
    world.advance(100ms);
    index.onNext(1);
    // Replaces 1 as the waiting value, so only 2 is sent when the period ends at 300 ms.
    index.onNext(2);
    world.advance(199ms);
    EXPECT_EQ(recorder.values, std::vector<int>{0});
    world.advance(1ms);  // 300 ms after the first value
    EXPECT_EQ(recorder.values, (std::vector<int>{0, 2}));
    // Sending 2 at 300 ms opened a period of its own, which ends at 600 ms, just when 3 arrives.
    world.advance(300ms);
    index.onNext(3);  // quiet for a whole period: passes at once
    EXPECT_EQ(recorder.values, (std::vector<int>{0, 2, 3}));
}

TEST_F(TimedOperatorTest, ThrottleWithoutLatestDropsValuesInsideThePeriod) {
    PublishSubject<int> source;
    Recorder<int> recorder;
    source.throttle(300ms, false, main).subscribe(recorder.observer());
    source.onNext(1);
    world.advance(100ms);
    // Falls at 100 ms, inside the period opened by 1, and is lost for good. 3 arrives at exactly
    // 300 ms, when the period is over, and passes.
    source.onNext(2);
    world.advance(200ms);
    source.onNext(3);
    world.advance(1s);
    EXPECT_EQ(recorder.values, (std::vector<int>{1, 3}));
}

TEST_F(TimedOperatorTest, ThrottleCompletesAfterSendingTheLastWaitingValue) {
    PublishSubject<int> source;
    Recorder<int> recorder;
    source.throttle(300ms, true, main).subscribe(recorder.observer());
    source.onNext(1);
    source.onNext(2);
    // Completion has to wait for 2, which is held until 300 ms. Debounce differs: there,
    // completion flushes the waiting value immediately.
    source.onCompleted();
    EXPECT_EQ(recorder.completions, 0);
    world.advance(300ms);
    EXPECT_EQ(recorder.values, (std::vector<int>{1, 2}));
    EXPECT_EQ(recorder.completions, 1);
}

TEST_F(TimedOperatorTest, DelayShiftsValuesAndCompletionButNotErrors) {
    PublishSubject<std::string> source;
    Recorder<std::string> recorder;
    source.delay(150ms, main).subscribe(recorder.observer());
    source.onNext("a");
    world.advance(100ms);
    source.onNext("b");
    source.onCompleted();
    // Now at 150 ms, when "a" is due. "b" and the completion were sent at 100 ms, so both are due
    // at 250 ms, in that order.
    world.advance(50ms);
    EXPECT_EQ(recorder.values, std::vector<std::string>{"a"});
    world.advance(100ms);
    EXPECT_EQ(recorder.values, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(recorder.completions, 1);

    PublishSubject<std::string> failing;
    Recorder<std::string> failed;
    failing.delay(150ms, main).subscribe(failed.observer());
    failing.onNext("lost");
    // The error overtakes "lost", which was due at 150 ms, and arrives with no clock movement; the
    // waiting value is discarded.
    failing.onError(std::runtime_error("now"));
    EXPECT_EQ(failed.errors, std::vector<std::string>{"now"});
    world.advance(1s);
    EXPECT_TRUE(failed.values.empty());
}

TEST_F(TimedOperatorTest, ObserveOnMainRunsAtOnceOnMainAndHopsFromOtherExecutors) {
    PublishSubject<int> source;
    std::vector<std::pair<int, bool>> seen;  // value, delivered on main
    source.observeOn(main).subscribe([&](int v) { seen.emplace_back(v, MainExecutor::isMainThread()); });

    source.onNext(1);  // the test body is the main thread, nothing queued
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{1, true}}));

    // The job captures `source` by copy, and the copy reaches the same observers. The values leave
    // the global executor's job, so the flag is true only if observeOn hopped to main.
    globalExecutor().enqueue([source] {
        source.onNext(2);
        source.onNext(3);
    });
    world.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{1, true}, {2, true}, {3, true}}));
}

TEST_F(TimedOperatorTest, ObserveOnKeepsOrderWhileEarlierWorkIsQueued) {
    PublishSubject<int> source;
    std::vector<int> seen;
    source.observeOn(main).subscribe([&](int v) {
        seen.push_back(v);
        if (v == 1) {
            source.onNext(2);  // queued: the first delivery is still running
            EXPECT_EQ(seen, std::vector<int>{1});
        }
    });
    source.onNext(1);
    // The first delivery has finished by now, but 2 still waits in the queue. Being on main is not
    // enough to deliver directly: 3 would overtake 2.
    source.onNext(3);  // queued behind 2
    EXPECT_EQ(seen, std::vector<int>{1});
    world.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST_F(TimedOperatorTest, TheAsyncMainSchedulerAlwaysWaitsForALaterTurnAndCanBeCancelled) {
    PublishSubject<int> source;
    std::vector<int> seen;
    Disposable subscription = source.observeOn(MainScheduler::asyncInstance()).subscribe([&](int v) {
        seen.push_back(v);
    });
    source.onNext(1);
    // Nothing has arrived although the value was sent on main with no work ahead of it, where the
    // plain main scheduler would deliver at once.
    EXPECT_TRUE(seen.empty());
    world.runUntilIdle();
    EXPECT_EQ(seen, std::vector<int>{1});
    source.onNext(2);
    // 2 is already queued when the subscription is disposed, so the queued delivery itself must be
    // cancelled.
    subscription.dispose();
    world.runUntilIdle();
    EXPECT_EQ(seen, std::vector<int>{1});
}

TEST_F(TimedOperatorTest, SubscribeOnMakesTheSubscriptionOnMain) {
    bool subscribedOnMain = false;
    auto source = Observable<int>::create([&](const Observer<int>& observer) {
        subscribedOnMain = MainExecutor::isMainThread();
        // Sent from inside the subscribe call, so the value is produced on whichever executor
        // makes the subscription.
        observer.onNext(1);
        return Disposable();
    });
    std::vector<int> seen;
    // Subscribing from the global executor makes the flag meaningful: it becomes true only if
    // subscribeOn moved the call to main. Capturing by reference works because runUntilIdle()
    // finishes the job before the locals go away.
    globalExecutor().enqueue([&] {
        source.subscribeOn(MainScheduler::instance()).subscribe([&](int v) { seen.push_back(v); });
    });
    world.runUntilIdle();
    EXPECT_TRUE(subscribedOnMain);
    EXPECT_EQ(seen, std::vector<int>{1});
}

TEST(MainSchedulerTest, WorkDroppedWithAWorldDoesNotKeepLaterWorkQueued) {
    PublishSubject<int> source;
    std::vector<int> seen;
    // Subscribed before any world exists, so this one subscription, with its record of queued
    // work, spans both worlds. That is why the test does without the fixture and its single world.
    source.observeOn(MainScheduler::instance()).subscribe([&](int v) { seen.push_back(v); });
    {
        platform::test::World first;
        globalExecutor().enqueue([source] { source.onNext(1); });
        first.runOneTurn();  // the pool job ran; its delivery waits on main
        EXPECT_TRUE(seen.empty());
    }  // the world ends without running it
    platform::test::World second;
    // If the delivery lost with the first world still counted as pending, 2 would queue behind it
    // and `seen` would stay empty, as no turn is run here. The lost 1 does not come back.
    source.onNext(2);
    EXPECT_EQ(seen, std::vector<int>{2});  // at once again, on main
}

}  // namespace
}  // namespace platform::rx
