/*
 * Tests publisher chains from a PassthroughSubject to a sink, checking demand, buffering,
 * cancellation and completion. Scheduling is made controllable in two ways: ManualScheduler holds
 * actions until a test runs them, and the executor test uses the runtime's deterministic mode.
 * Between sending and running, the tests can therefore assert that nothing has been delivered yet.
 */
#include <gtest/gtest.h>

#include <deque>

#include "platform/combine/AnyPublisher.hpp"
#include "platform/combine/Empty.hpp"
#include "platform/combine/PassthroughSubject.hpp"
#include "platform/concurrency/Runtime.hpp"
#include "platform/concurrency/SerialExecutor.hpp"

using namespace platform::combine;

namespace {

// Runs scheduled actions only when the test says so.
class ManualScheduler final : public Scheduler {
public:
    void schedule(Action action) override { actions.push_back(std::move(action)); }
    // Ignores the time, so dated actions run in plain insertion order.
    void schedule(platform::Clock::time_point, Action action) override { actions.push_back(std::move(action)); }
    void runAll() {
        while (!actions.empty()) runOne();
    }
    void runOne() {
        // Taken off the queue before it runs, because the action may schedule more and so change
        // the deque. runAll picks up those additions too.
        auto a = std::move(actions.front());
        actions.pop_front();
        a();
    }
    std::deque<Action> actions;
};

// A chain that handles one value at a time, with a single buffer slot that keeps the newest value.
// The transform captures this, so a Pipeline must stay where it was built.
struct Pipeline {
    std::shared_ptr<PassthroughSubject<std::string>> subject = std::make_shared<PassthroughSubject<std::string>>();
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::vector<std::string> written;
    std::vector<AnyCancellable> cancellables;

    Pipeline() {
        eraseToAnyPublisher(subject)
            .buffer(1, BufferPrefetch::byRequest, BufferWhenFull::dropOldest)
            .receive(AnyScheduler(scheduler))
            .flatMap(Demand::max(1),
                     [this](const std::string& v) {
                         written.push_back(v);
                         // Produces no values; flatMap asks for its next input only once this
                         // inner publisher has finished.
                         return eraseToAnyPublisher(std::make_shared<Empty<int>>(true));
                     })
            .sink([](const int&) {})
            .store(cancellables);
    }
};

// A uses the one outstanding demand and becomes a scheduled action. B, C and D find none, so each
// replaces the previous one in the single slot. Running A frees the demand, which releases D.
TEST(CombinePipeline, ABurstCollapsesToTheFirstAndTheLastValue) {
    Pipeline p;
    for (auto v : {"A", "B", "C", "D"}) p.subject->send(v);
    EXPECT_TRUE(p.written.empty());  // nothing runs on the sending thread
    p.scheduler->runAll();
    EXPECT_EQ(p.written, (std::vector<std::string>{"A", "D"}));
}

// Running A restores the demand, so B passes straight to the scheduler and C waits alone in the
// buffer. Nothing is overwritten and all four values arrive.
TEST(CombinePipeline, AValueSentWhileTheQueueHoldsNoneIsTakenOnItsOwn) {
    Pipeline p;
    p.subject->send("A");
    p.scheduler->runAll();
    p.subject->send("B");
    p.subject->send("C");
    p.scheduler->runAll();
    p.subject->send("D");
    p.scheduler->runAll();
    EXPECT_EQ(p.written, (std::vector<std::string>{"A", "B", "C", "D"}));
}

// When cancelled, A is already a scheduled action and B sits in the buffer; neither may be
// written. The count of 0 shows that the cancellation travelled all the way up to the subject.
TEST(CombinePipeline, CancellingDropsWhatIsStillWaiting) {
    Pipeline p;
    p.subject->send("A");
    p.subject->send("B");
    p.cancellables.clear();
    p.scheduler->runAll();
    EXPECT_TRUE(p.written.empty());
    EXPECT_EQ(p.subject->subscriberCount(), 0u);
}

TEST(FlatMap, TakesTheNextValueOnlyAfterTheInnerPublisherFinished) {
    auto source = std::make_shared<PassthroughSubject<int>>();
    std::vector<std::shared_ptr<PassthroughSubject<int>>> inners;
    std::vector<int> seen;
    auto sink = eraseToAnyPublisher(source)
                    .buffer(10, BufferPrefetch::byRequest, BufferWhenFull::dropNewest)
                    .flatMap(Demand::max(1),
                             [&](const int& v) {
                                 auto inner = std::make_shared<PassthroughSubject<int>>();
                                 inners.push_back(inner);
                                 // Records source values as they are and inner values times 100,
                                 // so one list shows how the two interleave: 7 sent by the first
                                 // inner appears as 700.
                                 seen.push_back(v);
                                 return eraseToAnyPublisher(inner);
                             })
                    .sink([&](const int& v) { seen.push_back(v * 100); });
    source->send(1);
    source->send(2);
    source->send(3);
    EXPECT_EQ(seen, std::vector<int>{1});
    inners[0]->send(7);
    inners[0]->send(Completion::finished);
    EXPECT_EQ(seen, (std::vector<int>{1, 700, 2}));
    // Finishing without having sent a value is enough to let 3 through.
    inners[1]->send(Completion::finished);
    EXPECT_EQ(seen, (std::vector<int>{1, 700, 2, 3}));
}

TEST(PassthroughSubject, SubscribersWithoutDemandMissValuesAndLateOnesAreFinished) {
    PassthroughSubject<int> subject;
    subject.send(1);  // nobody listens
    std::vector<int> seen;
    bool finished = false;
    // The subject lives on the stack, so the shared_ptr gets a deleter that does nothing. The
    // subject is declared before the sink and is therefore destroyed after it.
    auto sink = eraseToAnyPublisher(std::shared_ptr<Publisher<int>>(&subject, [](auto*) {}))
                    .sink([&](Completion) { finished = true; }, [&](const int& v) { seen.push_back(v); });
    subject.send(2);
    subject.send(Completion::finished);
    subject.send(3);
    EXPECT_EQ(seen, std::vector<int>{2});
    EXPECT_TRUE(finished);

    bool lateFinished = false;
    auto late = eraseToAnyPublisher(std::shared_ptr<Publisher<int>>(&subject, [](auto*) {}))
                    .sink([&](Completion) { lateFinished = true; }, [](const int&) {});
    // Already true here because subscribing to a completed subject delivers the completion before
    // subscribe returns.
    EXPECT_TRUE(lateFinished);
}

TEST(ExecutorScheduler, DeliversOnTheExecutorInOrder) {
    // In this mode the queued deliveries wait for settle, which makes the empty check below
    // reliable.
    platform::Runtime::configure(platform::Runtime::Mode::deterministic);
    auto queue = platform::SerialExecutor::make("combine.tests");
    auto subject = std::make_shared<PassthroughSubject<int>>();
    std::vector<int> seen;
    auto sink = eraseToAnyPublisher(subject).receive(AnyScheduler::on(queue)).sink([&](const int& v) {
        EXPECT_TRUE(queue->isCurrent());
        seen.push_back(v);
    });
    subject->send(1);
    subject->send(2);
    EXPECT_TRUE(seen.empty());
    platform::Runtime::settle();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    // The mode is set through a static call and outlasts this test, so it is put back for those
    // that follow.
    platform::Runtime::configure(platform::Runtime::Mode::live);
}

}  // namespace
