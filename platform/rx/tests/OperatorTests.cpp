// Creation and the operators that need no time.
#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/Fatal.hpp"
#include "platform/rx/BehaviorRelay.hpp"
#include "platform/rx/CombineLatest.hpp"
#include "platform/rx/Completable.hpp"
#include "platform/rx/DisposeBag.hpp"
#include "platform/rx/Merge.hpp"
#include "platform/rx/PublishSubject.hpp"
#include "platform/rx/ReplaySubject.hpp"
#include "platform/rx/Single.hpp"
#include "RecordingObserver.hpp"

namespace platform::rx {
namespace {

using testing::Recorder;

// The counter is raised inside the create closure, so it shows when that closure runs: 0 before
// any subscription, then 1 for the first recorder and 2 for the second, each of which gets its own
// run.
TEST(CreateTest, NothingRunsUntilSubscribedAndEachSubscriptionRunsAgain) {
    int runs = 0;
    auto source = Observable<int>::create([&](const Observer<int>& observer) {
        ++runs;
        observer.onNext(runs);
        observer.onCompleted();
        return Disposable();
    });
    EXPECT_EQ(runs, 0);
    Recorder<int> a, b;
    source.subscribe(a.observer());
    source.subscribe(b.observer());
    EXPECT_EQ(a.values, std::vector<int>{1});
    EXPECT_EQ(b.values, std::vector<int>{2});
}

// A source that keeps its observer for the test to drive and reports when
// its resource ends.
class CapturingSourceTest : public ::testing::Test {
protected:
    bool resourceEnded = false;
    Observer<int> captured;
    // Each subscription overwrites captured, so a test drives the latest one. The returned
    // disposable stands for the source's resource, and its flag shows when the subscription lets
    // go of it.
    Observable<int> source = Observable<int>::create([this](const Observer<int>& observer) {
        captured = observer;
        return Disposable([this] { resourceEnded = true; });
    });
    Recorder<int> recorder;
};

TEST_F(CapturingSourceTest, NothingIsDeliveredAfterTheTerminalEventAndTheResourceEndsThen) {
    // The returned handle is dropped, yet values still arrive: letting go of a handle does not
    // dispose the subscription.
    source.subscribe(recorder.observer());
    captured.onNext(1);
    captured.onCompleted();
    EXPECT_TRUE(resourceEnded);
    captured.onNext(2);
    captured.onError(std::runtime_error("late"));
    captured.onCompleted();
    EXPECT_EQ(recorder.values, std::vector<int>{1});
    EXPECT_EQ(recorder.completions, 1);
    EXPECT_TRUE(recorder.errors.empty());
}

TEST_F(CapturingSourceTest, DisposingEndsTheResourceAndStopsDelivery) {
    {
        // The inner scope makes the bag's destructor the thing that disposes the subscription,
        // with the source still unfinished.
        DisposeBag bag;
        source.subscribe(recorder.observer()).disposed(bag);
        captured.onNext(1);
    }
    EXPECT_TRUE(resourceEnded);
    captured.onNext(2);
    EXPECT_EQ(recorder.values, std::vector<int>{1});
}

TEST(CreateTest, AValueEmittedFromAnotherThreadArrives) {
    auto source = Observable<bool>::create([](const Observer<bool>& observer) {
        // The join makes the value arrive before subscribe() returns, so the test can read answer
        // without further synchronisation.
        std::thread([observer] { observer.onNext(true); }).join();
        return Disposable();
    });
    std::optional<bool> answer;
    source.subscribe([&](bool granted) { answer = granted; });
    EXPECT_EQ(answer, true);
}

TEST(CreateTest, AnUnhandledErrorIsWrittenToTheConsole) {
    console::Capture capture;
    // Only a value closure is passed, so the error has no handler of its own and goes to
    // reportUnhandledError(), whose prefix the check looks for.
    Observable<int>::error(std::runtime_error("nobody listens")).subscribe([](int) {});
    EXPECT_TRUE(capture.contains("Unhandled error happened: nobody listens"));
}

TEST(DisposeBagTest, AssigningAFreshBagEndsTheOldSubscriptions) {
    PublishSubject<int> subject;
    DisposeBag bag;
    int seen = 0;
    subject.subscribe([&](int) { ++seen; }).disposed(bag);
    subject.onNext(1);
    // Move assignment disposes what the bag held before it takes over the empty list, so the value
    // 2 finds no observer and seen stays at 1.
    bag = DisposeBag();
    subject.onNext(2);
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(subject.hasObservers());
}

TEST(MapFilterTest, TransformAndKeepInOrder) {
    PublishSubject<int> subject;
    Recorder<std::string> recorder;
    subject.filter([](int v) { return v % 2 == 0; })
        .map([](int v) { return std::to_string(v * 10); })
        .subscribe(recorder.observer());
    for (int i = 1; i <= 4; ++i) {
        subject.onNext(i);
    }
    subject.onCompleted();
    EXPECT_EQ(recorder.values, (std::vector<std::string>{"20", "40"}));
    EXPECT_EQ(recorder.completions, 1);
}

TEST(MapFilterTest, AThrowingClosureBecomesTheErrorAndEndsTheSubscription) {
    PublishSubject<int> subject;
    Recorder<int> recorder;
    subject.map([](int v) {
               if (v == 2) {
                   throw std::invalid_argument("two");
               }
               return v;
           })
        .subscribe(recorder.observer());
    subject.onNext(1);
    // The exception thrown for 2 does not leave onNext(); it arrives downstream as the error "two"
    // and the subject loses its observer, so 3 goes nowhere.
    subject.onNext(2);
    subject.onNext(3);
    EXPECT_EQ(recorder.values, std::vector<int>{1});
    EXPECT_EQ(recorder.errors, std::vector<std::string>{"two"});
    EXPECT_FALSE(subject.hasObservers());
}

TEST(MapFilterTest, AFatalStopInsideAClosureIsNotTurnedIntoAnError) {
    PublishSubject<int> subject;
    Recorder<int> recorder;
    subject.filter([](int) -> bool { platform::fatalError("stop"); }).subscribe(recorder.observer());
    // Unlike an ordinary exception, a FatalError must pass through the operator to the caller of
    // onNext(), leaving the recorder without an error.
    EXPECT_THROW(subject.onNext(1), platform::FatalError);
    EXPECT_TRUE(recorder.errors.empty());
}

TEST(DistinctUntilChangedTest, DropsOnlyConsecutiveRepeats) {
    PublishSubject<int> subject;
    Recorder<int> recorder;
    subject.distinctUntilChanged().subscribe(recorder.observer());
    for (int v : {1, 1, 2, 2, 1, 3, 3}) {
        subject.onNext(v);
    }
    // Each value is compared only with the one before it, so the 1 that follows 2 is passed on
    // again although 1 was seen earlier.
    EXPECT_EQ(recorder.values, (std::vector<int>{1, 2, 1, 3}));
}

TEST(DistinctUntilChangedTest, UsesTheGivenComparisonAndStartsFreshPerSubscription) {
    PublishSubject<std::string> subject;
    auto distinct = subject.distinctUntilChanged(
        [](const std::string& a, const std::string& b) { return a.size() == b.size(); });
    Recorder<std::string> first, second;
    distinct.subscribe(first.observer());
    subject.onNext("ab");
    // Subscribed after "ab", this one has no previous value: it passes "cd", which the first drops
    // for having the same length as "ab". The longer "efg" passes both.
    distinct.subscribe(second.observer());
    subject.onNext("cd");
    subject.onNext("efg");
    EXPECT_EQ(first.values, (std::vector<std::string>{"ab", "efg"}));
    EXPECT_EQ(second.values, (std::vector<std::string>{"cd", "efg"}));
}

TEST(StartWithTest, EmitsTheGivenValuesFirst) {
    PublishSubject<int> subject;
    Recorder<int> recorder;
    subject.startWith(0, 1).subscribe(recorder.observer());
    subject.onNext(2);
    EXPECT_EQ(recorder.values, (std::vector<int>{0, 1, 2}));
}

TEST(CombineLatestTest, WaitsForEverySourceThenEmitsOnEachValue) {
    auto refreshed = ReplaySubject<bool>::create(1);
    auto needed = ReplaySubject<bool>::create(1);
    int runs = 0;
    combineLatest(refreshed, needed).subscribe([&](const std::tuple<bool, bool>&) { ++runs; });
    needed.onNext(true);
    needed.onNext(true);
    EXPECT_EQ(runs, 0);
    refreshed.onNext(true);
    // The two earlier values of needed are not queued: only its latest one is paired, so the first
    // value of refreshed gives one run, not two.
    EXPECT_EQ(runs, 1);
    // From here each value of either source causes a run, even when it equals the last one, which
    // takes the count from 1 to 3.
    needed.onNext(true);
    refreshed.onNext(true);
    EXPECT_EQ(runs, 3);
}

TEST(CombineLatestTest, ThreeSourcesWithACombiningFunction) {
    PublishSubject<std::optional<std::string>> privacy, terms;
    // The relay has a value from the start, so it never holds the result back; the first output
    // waits only for privacy and terms.
    BehaviorRelay<bool> initialData(true);
    Recorder<std::string> recorder;
    combineLatest(privacy, terms, initialData,
                  [](const std::optional<std::string>& p, const std::optional<std::string>& t, bool) {
                      return p.value_or("-") + "/" + t.value_or("-");
                  })
        .subscribe(recorder.observer());
    privacy.onNext("pp1");
    // An empty optional still counts as a value from this source, so the first output appears here
    // as "pp1/-".
    terms.onNext(std::nullopt);
    terms.onNext("tos1");
    EXPECT_EQ(recorder.values, (std::vector<std::string>{"pp1/-", "pp1/tos1"}));
}

TEST(CombineLatestTest, FirstErrorEndsItAndDisposesTheOtherSources) {
    PublishSubject<int> a, b;
    Recorder<std::tuple<int, int>> recorder;
    combineLatest(a, b).subscribe(recorder.observer());
    a.onNext(1);
    // The error ends the result even though a has already sent a value, and releases a, so the
    // later 2 has no observer.
    b.onError(std::runtime_error("download"));
    a.onNext(2);
    EXPECT_EQ(recorder.errors, std::vector<std::string>{"download"});
    EXPECT_TRUE(recorder.values.empty());
    EXPECT_FALSE(a.hasObservers());
}

TEST(CombineLatestTest, CompletesWhenAllCompleteOrWhenOneCompletesEmpty) {
    PublishSubject<int> a, b;
    Recorder<std::tuple<int, int>> both;
    combineLatest(a, b).subscribe(both.observer());
    a.onNext(1);
    b.onNext(2);
    a.onCompleted();
    // The last value of a completed source stays in use: 3 is paired with the 1 from a, giving the
    // second of the two tuples.
    b.onNext(3);
    EXPECT_EQ(both.completions, 0);
    b.onCompleted();
    EXPECT_EQ(both.values.size(), 2U);
    EXPECT_EQ(both.completions, 1);

    PublishSubject<int> c, d;
    Recorder<std::tuple<int, int>> empty;
    combineLatest(c, d).subscribe(empty.observer());
    d.onNext(1);
    // No pair can ever form once c has completed without a value, so the result completes at once
    // although d is still open.
    c.onCompleted();
    EXPECT_EQ(empty.completions, 1);
}

TEST(MergeTest, InterleavesAndCompletesAfterAllSources) {
    PublishSubject<int> a, b;
    Recorder<int> recorder;
    merge(a.asObservable(), b).subscribe(recorder.observer());
    a.onNext(1);
    b.onNext(2);
    a.onCompleted();
    b.onNext(3);
    EXPECT_EQ(recorder.completions, 0);
    b.onCompleted();
    EXPECT_EQ(recorder.values, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(recorder.completions, 1);
}

TEST(MergeTest, AnErrorOfOneSourceEndsAll) {
    PublishSubject<int> a, b;
    Recorder<int> recorder;
    merge(a.asObservable(), b).subscribe(recorder.observer());
    // An error does not wait for the other source: b loses its observer at once, so its 1 is never
    // recorded.
    a.onError(std::runtime_error("x"));
    b.onNext(1);
    EXPECT_EQ(recorder.errors.size(), 1U);
    EXPECT_TRUE(recorder.values.empty());
    EXPECT_FALSE(b.hasObservers());
}

TEST(SingleTest, DeliversOneSuccessOrOneFailure) {
    std::vector<std::string> seen;
    auto request = [](bool ok) {
        return Single<std::string>::create([ok](const SingleObserver<std::string>& single) {
            if (ok) {
                single.success("event");
                // The first result settles the Single, so this second success is dropped and
                // "again" is absent from the list.
                single.success("again");
            } else {
                single.failure(std::runtime_error("Cancelled"));
            }
            return Disposable();
        });
    };
    request(true).subscribe([&](const std::string& v) { seen.push_back(v); },
                            [&](std::exception_ptr) { seen.push_back("error"); });
    request(false).subscribe([&](const std::string& v) { seen.push_back(v); },
                             [&](std::exception_ptr e) { seen.push_back(errorDescription(e)); });
    EXPECT_EQ(seen, (std::vector<std::string>{"event", "Cancelled"}));
}

TEST(CompletableTest, DeferredSubscriptionToASubjectCompletesFailsOrIsDisposed) {
    enum class Session { loggedIn, loggedOut };
    PublishSubject<Session> session;
    auto signIn = Completable::create([&session](const CompletableObserver& completable) {
        // The session subscription is returned as the resource of the Completable, so finishing or
        // disposing the Completable also removes the observer from the subject.
        return session.subscribe(
            [completable](Session s) {
                if (s == Session::loggedIn) {
                    completable.completed();
                } else {
                    completable.error(std::runtime_error("Logged out"));
                }
            },
            [completable](std::exception_ptr e) { completable.error(e); });
    });
    std::vector<std::string> outcomes;
    auto record = [&](const Completable& c) {
        return c.subscribe([&] { outcomes.push_back("completed"); },
                           [&](std::exception_ptr e) { outcomes.push_back(errorDescription(e)); });
    };
    record(signIn);
    session.onNext(Session::loggedIn);
    EXPECT_FALSE(session.hasObservers());  // ended with the completion
    record(signIn);
    session.onNext(Session::loggedOut);
    Disposable abandoned = record(signIn);
    abandoned.dispose();
    EXPECT_FALSE(session.hasObservers());
    // The third attempt was disposed before this error, so it adds no outcome and the list keeps
    // its two entries.
    session.onError(std::runtime_error("Server authCode is not available"));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"completed", "Logged out"}));
}

}  // namespace
}  // namespace platform::rx
