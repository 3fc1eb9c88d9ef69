// Subjects and relays: who receives what, and what happens after the end.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include "platform/rx/BehaviorRelay.hpp"
#include "platform/rx/DisposeBag.hpp"
#include "platform/rx/BehaviorSubject.hpp"
#include "platform/rx/CombineLatest.hpp"
#include "platform/rx/PublishRelay.hpp"
#include "platform/rx/PublishSubject.hpp"
#include "platform/rx/ReplaySubject.hpp"
#include "RecordingObserver.hpp"

namespace platform::rx {
namespace {

using testing::Recorder;

// Value 1 goes out before anyone subscribes, so no observer may see it, while 2 reaches all three.
// Only the second and third callbacks write to `order`; `first` records on its own, so its place
// in the sequence is not checked here.
TEST(PublishSubjectTest, DeliversOnlyEventsAfterSubscribingInSubscriptionOrder) {
    PublishSubject<int> subject;
    std::vector<std::string> order;
    subject.onNext(1);
    Recorder<int> first;
    subject.subscribe(first.observer());
    subject.subscribe([&](int v) { order.push_back("second " + std::to_string(v)); });
    subject.subscribe([&](int v) { order.push_back("third " + std::to_string(v)); });
    subject.onNext(2);
    EXPECT_EQ(first.values, std::vector<int>{2});
    EXPECT_EQ(order, (std::vector<std::string>{"second 2", "third 2"}));
}

TEST(PublishSubjectTest, EndsWithItsTerminalEventAndHandsItToLateSubscribers) {
    PublishSubject<int> subject;
    Recorder<int> early;
    subject.subscribe(early.observer());
    // The error is the first terminal event, so the onNext(3) and onCompleted() after it must have
    // no effect: `early` ends with no values, one error and zero completions.
    subject.onError(std::runtime_error("boom"));
    subject.onNext(3);
    subject.onCompleted();
    EXPECT_TRUE(early.values.empty());
    EXPECT_EQ(early.errors, std::vector<std::string>{"boom"});
    EXPECT_EQ(early.completions, 0);

    Recorder<int> late;
    // The stored error arrives during the subscribe call itself. A late subscriber is not
    // registered, and `early` was let go when the subject ended, so hasObservers() is false.
    subject.subscribe(late.observer());
    EXPECT_EQ(late.errors, std::vector<std::string>{"boom"});
    EXPECT_FALSE(subject.hasObservers());
}

TEST(PublishSubjectTest, DisposingStopsDeliveryAndUnregisters) {
    PublishSubject<Unit> subject;
    int taps = 0;
    Disposable subscription = subject.subscribe([&] { ++taps; });
    subject.onNext();
    subscription.dispose();
    subject.onNext();
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(subject.hasObservers());
}

TEST(PublishSubjectTest, ObserverMayDisposeAnotherDuringDelivery) {
    PublishSubject<int> subject;
    // Declared before the first callback, which captures it by reference, and assigned only once
    // the second observer is subscribed. No value may be sent in between if the first callback is
    // to have something to dispose.
    Disposable second;
    std::vector<int> firstSeen, secondSeen;
    subject.subscribe([&](int v) {
        firstSeen.push_back(v);
        second.dispose();
    });
    second = subject.subscribe([&](int v) { secondSeen.push_back(v); });
    // The first observer disposes the second while this same value is still being delivered. The
    // subject must therefore honour a disposal made mid-delivery; working blindly through a list
    // taken at the start would put 1 into secondSeen.
    subject.onNext(1);
    subject.onNext(2);
    EXPECT_EQ(firstSeen, (std::vector<int>{1, 2}));
    EXPECT_TRUE(secondSeen.empty());
}

TEST(PublishSubjectTest, ObserverMayEmitIntoTheSameSubject) {
    PublishSubject<int> subject;
    std::vector<int> seen;
    subject.subscribe([&](int v) {
        seen.push_back(v);
        // Each call nests inside the one before: 1 sends 2, 2 sends 3, and 3 stops the recursion.
        // Holding a non-recursive lock while calling observers would hang here. The value is
        // recorded before the nested send, which gives the order 1, 2, 3.
        if (v < 3) {
            subject.onNext(v + 1);
        }
    });
    subject.onNext(1);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST(BehaviorSubjectTest, ReplaysTheCurrentValueThenFollowsChanges) {
    BehaviorSubject<std::string> subject("a");
    // Replaces "a" before anyone subscribes, so the recorder starts with "b"; only the current
    // value is replayed, not the history.
    subject.onNext("b");
    Recorder<std::string> recorder;
    subject.subscribe(recorder.observer());
    subject.onNext("c");
    EXPECT_EQ(recorder.values, (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(subject.value(), "c");
}

TEST(BehaviorSubjectTest, AfterAnErrorValueRethrowsAndNewSubscribersGetOnlyTheError) {
    BehaviorSubject<int> subject(1);
    subject.onError(std::runtime_error("gone"));
    subject.onNext(2);
    // An error takes the place of the value: value() throws it rather than returning 1, and the 2
    // sent after the end is not stored.
    EXPECT_THROW(subject.value(), std::runtime_error);
    Recorder<int> late;
    subject.subscribe(late.observer());
    EXPECT_TRUE(late.values.empty());
    EXPECT_EQ(late.errors, std::vector<std::string>{"gone"});
}

TEST(BehaviorSubjectTest, AfterCompletionNewSubscribersGetOnlyTheCompletion) {
    BehaviorSubject<int> subject(1);
    subject.onCompleted();
    Recorder<int> late;
    subject.subscribe(late.observer());
    EXPECT_TRUE(late.values.empty());
    EXPECT_EQ(late.completions, 1);
    // Completion, unlike an error, leaves the last value readable, though new subscribers no
    // longer receive it.
    EXPECT_EQ(subject.value(), 1);
}

TEST(ReplaySubjectTest, BufferOfOneHandsTheLastValueToLateSubscribers) {
    auto subject = ReplaySubject<bool>::create(1);
    Recorder<bool> beforeAnyValue;
    subject.subscribe(beforeAnyValue.observer());
    EXPECT_TRUE(beforeAnyValue.values.empty());
    subject.onNext(false);
    subject.onNext(true);
    Recorder<bool> late;
    subject.subscribe(late.observer());
    EXPECT_EQ(beforeAnyValue.values, (std::vector<bool>{false, true}));
    EXPECT_EQ(late.values, std::vector<bool>{true});
}

TEST(ReplaySubjectTest, DiesOnErrorReplayingTheLastValueAndTheError) {
    auto subject = ReplaySubject<std::vector<int>>::create(1);
    // One element here is a whole vector, so a buffer of one keeps {1, 2} together. A late
    // subscriber gets that element first and the error after it.
    subject.onNext({1, 2});
    subject.onError(std::runtime_error("fetch failed"));
    subject.onNext({3});  // dropped: the subject has ended
    Recorder<std::vector<int>> late;
    subject.subscribe(late.observer());
    EXPECT_EQ(late.values, (std::vector<std::vector<int>>{{1, 2}}));
    EXPECT_EQ(late.errors, std::vector<std::string>{"fetch failed"});
}

TEST(ReplaySubjectTest, KeepsOnlyTheBufferSize) {
    ReplaySubject<int> subject(2);
    // With room for two, 3 pushes out 1 and 4 pushes out 2. The rest is replayed oldest first, as
    // 3, 4.
    for (int i = 1; i <= 4; ++i) {
        subject.onNext(i);
    }
    Recorder<int> late;
    subject.subscribe(late.observer());
    EXPECT_EQ(late.values, (std::vector<int>{3, 4}));
}

TEST(SubjectHandleTest, CopiesShareOneSubjectAndAssigningANewOneLeavesOldSubscribersBehind) {
    auto events = ReplaySubject<int>::create(1);
    Recorder<int> old;
    events.subscribe(old.observer());
    auto copy = events;
    copy.onNext(1);
    // Only the variable `events` changes; `copy` and the `old` recorder stay with the first
    // subject. The 2 therefore goes to a new subject without subscribers, and `old` keeps just the
    // 1 sent through the copy.
    events = ReplaySubject<int>::create(1);
    events.onNext(2);
    EXPECT_EQ(old.values, std::vector<int>{1});
}

TEST(RelayTest, BehaviorRelayHoldsAValueAndPublishRelayPassesValuesOn) {
    BehaviorRelay<std::vector<std::string>> items({});
    Recorder<std::vector<std::string>> recorder;
    items.subscribe(recorder.observer());
    items.accept({"x"});
    EXPECT_EQ(items.value(), std::vector<std::string>{"x"});
    // Two arrays arrive: the initial empty one on subscribing, then {"x"}.
    EXPECT_EQ(recorder.values.size(), 2U);

    PublishRelay<int> relay;
    Recorder<int> relayed;
    relay.subscribe(relayed.observer());
    relay.accept(5);
    EXPECT_EQ(relayed.values, std::vector<int>{5});
}

TEST(RelayTest, BindingAnErrorIntoARelayIsReportedAndDoesNotEndIt) {
    // Must exist before the error is sent, or the report would not be captured.
    console::Capture capture;
    PublishSubject<int> source;
    BehaviorRelay<int> relay(0);
    source.bind(relay);
    source.onNext(4);
    source.onError(std::runtime_error("bad"));
    // Shows that the relay still accepts values after its source failed: it went from 0 to 4
    // through the binding and now to 5.
    relay.accept(5);
    EXPECT_EQ(relay.value(), 5);
    EXPECT_TRUE(capture.contains("Binding error: bad"));
}

TEST(SubjectTest, BindingIntoASubjectPassesTheTerminalEventOn) {
    PublishSubject<int> source;
    auto target = ReplaySubject<int>::create(1);
    // Binding to a subject's observer forwards the end as well, in contrast to a relay. The late
    // subscriber gets the buffered 1 and then the completion.
    source.bind(target.asObserver());
    source.onNext(1);
    source.onCompleted();
    Recorder<int> late;
    target.subscribe(late.observer());
    EXPECT_EQ(late.values, std::vector<int>{1});
    EXPECT_EQ(late.completions, 1);
}

TEST(SubscriptionLifetimeTest, ASubscriptionLeftRunningIsReleasedWithItsSources) {
    auto sentinel = std::make_shared<int>(0);
    // Observes the callback's captured state without owning it, so expiry shows that the callback
    // was destroyed.
    std::weak_ptr<int> watch = sentinel;
    {
        PublishSubject<int> a;
        BehaviorRelay<int> b(0);
        combineLatest(a, b.asObservable().map([](int v) { return v + 1; }))
            .subscribe([sentinel](const std::tuple<int, int>&) {});
        // From here on only the callback's capture owns the integer. The handle from subscribe was
        // a temporary and is already gone, so nothing but the sources can keep the subscription
        // alive.
        sentinel.reset();
        a.onNext(1);
        EXPECT_FALSE(watch.expired());  // the sources keep it running
    }
    // Leaving the block destroys `a` and `b`. A reference cycle between a source and its
    // subscription would keep the integer alive and fail here.
    EXPECT_TRUE(watch.expired());
}

TEST(SubscriptionLifetimeTest, DroppingTheHandleDoesNotEndTheSubscription) {
    PublishSubject<int> subject;
    int seen = 0;
    { subject.subscribe([&](int) { ++seen; }); }
    subject.onNext(1);
    EXPECT_EQ(seen, 1);
}

TEST(SubscriptionLifetimeTest, TheCleanUpRunsExactlyOnceWhenTheSubscriptionEndsWhoeverHoldsWhat) {
    // A producer that keeps its observer (in `kept`) or not, counting its
    // clean-ups; optionally behind an operator.
    struct Fixture {
        int cleanUps = 0;
        std::vector<Observer<int>> kept;
        // The made observable captures `this`, so the fixture must outlive every subscription to
        // it. With keepsObserver the producer becomes a second holder of the subscription; without
        // it, only the handle holds it.
        Observable<int> source(bool keepsObserver, bool mapped) {
            auto made = Observable<int>::create([this, keepsObserver](const Observer<int>& observer) {
                if (keepsObserver) kept.push_back(observer);
                return Disposable([this] { ++cleanUps; });
            });
            return mapped ? made.map([](int v) { return v * 2; }) : made;
        }
    };
    struct Case {
        std::string name;
        bool keepsObserver;
        bool mapped;
        // The handle is taken by value, so it is gone when the function returns. That is how a
        // case with an empty body still ends its subscription.
        std::function<void(Fixture&, Disposable)> end;
    };
    const std::vector<Case> cases = {
        {"disposed", false, false, [](Fixture&, Disposable d) { d.dispose(); d.dispose(); }},
        {"disposed behind an operator", false, true, [](Fixture&, Disposable d) { d.dispose(); }},
        {"through a dispose bag", false, false,
         [](Fixture&, Disposable d) {
             // The bag is local, so it disposes what it holds when the lambda returns.
             DisposeBag bag;
             d.disposed(bag);
         }},
        {"through a dispose bag behind an operator", false, true,
         [](Fixture&, Disposable d) {
             DisposeBag bag;
             d.disposed(bag);
         }},
        {"handle dropped, nothing holds it", false, false, [](Fixture&, Disposable) {}},
        {"kept observer completes, then disposed", true, false,
         [](Fixture& f, Disposable d) {
             // Completion already ends the subscription and runs the clean-up; the dispose() that
             // follows must not run it again.
             f.kept.front().onCompleted();
             d.dispose();
         }},
        {"kept observer disposed", true, true, [](Fixture&, Disposable d) { d.dispose(); }},
        {"handle dropped, then the producer lets go", true, false,
         [](Fixture& f, Disposable) {
             EXPECT_EQ(f.cleanUps, 0) << "still running while the producer holds it";
             f.kept.clear();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture per case starts the count at 0. It is declared before `handle` so that
        // it is destroyed after it, since the clean-up writes to its counter.
        Fixture f;
        int seen = 0;
        Disposable handle = f.source(c.keepsObserver, c.mapped).subscribe([&](int) { ++seen; });
        EXPECT_EQ(f.cleanUps, 0);
        c.end(f, std::move(handle));
        EXPECT_EQ(f.cleanUps, 1);
        // Observers the producer still keeps must ignore values after the end. In cases that keep
        // none, this loop does nothing.
        for (const auto& observer : f.kept) observer.onNext(1);
        EXPECT_EQ(seen, 0) << "nothing is delivered after the end";
        // Releasing the last observers must not trigger a second clean-up either.
        f.kept.clear();
        EXPECT_EQ(f.cleanUps, 1);
    }
}

TEST(SubjectThreadingTest, EmissionsFromManyThreadsWhileSubscribersComeAndGo) {
    PublishSubject<int> subject;
    // Atomic because four threads run the keeper's callback at the same time.
    std::atomic<int> total{0};
    Disposable keeper = subject.subscribe([&](int v) { total += v; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                subject.onNext(1);
                // Changes the observer list while other threads are sending. The keeper must still
                // miss nothing: 4 threads times 500 sends of 1 make 2000.
                subject.subscribe([](int) {}).dispose();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(total.load(), 2000);
    keeper.dispose();
    // With the keeper gone, a remaining observer could only be one of the 2000 short-lived ones
    // that failed to unregister.
    EXPECT_FALSE(subject.hasObservers());
}

}  // namespace
}  // namespace platform::rx
