/*
 * Tests of coroutine tasks: lazy ones that run when awaited, and started ones that run on an
 * executor and are held through handles. They follow values, errors, cancellation, priority and
 * task-local values from one task to another, through groups and across actors. World::run()
 * drives a task to its end without moving the clock, so tests with a sleep advance the time
 * themselves. Misuse such as awaiting a lazy task twice is expected to be fatal.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/concurrency/Actor.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainActor.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/concurrency/TaskGroup.hpp"
#include "platform/concurrency/TaskLocal.hpp"
#include "platform/testing/World.hpp"

using namespace platform;
using namespace std::chrono_literals;

namespace {

// A type of its own, so a test can tell that this very error came through and not some other
// runtime_error.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Task<int> twice(int v) { co_return v * 2; }

Task<int> failing() {
    throw Failure("no");
    // Not reached, but its presence makes the function a coroutine. Without it the throw would
    // happen at the call and not at the await.
    co_return 0;
}

Task<std::string> nested() {
    // The first await gives 3 * 2 = 6 and the second 6 * 2 = 12, hence "6,12".
    int a = co_await twice(3);
    int b = co_await twice(a);
    co_return std::to_string(a) + "," + std::to_string(b);
}

}  // namespace

TEST(Task, LazyTasksRunInlineAndReturnValues) {
    test::World world;
    EXPECT_EQ(world.run(nested()), "6,12");
}

TEST(Task, ErrorsPropagateThroughAwaitAndToTheHandle) {
    test::World world;
    auto outer = []() -> Task<std::string> {
        try {
            co_await failing();
        } catch (const Failure& e) {
            co_return std::string("caught ") + e.what();
        }
        co_return "not thrown";
    };
    EXPECT_EQ(world.run(outer()), "caught no");
    // Here no task awaits the failing one, so the error has to be kept with the handle until the
    // test asks for the result.
    auto started = startTask([] { return failing(); });
    EXPECT_THROW(world.run(started), Failure);
}

TEST(Task, UnstructuredTaskStartsAtOnceOnThePoolAndCanBeAwaitedByManyHandles) {
    test::World world;
    bool onPool = false;
    auto t = startTask([&]() -> Task<int> {
        onPool = GlobalExecutor::shared().isCurrent();
        co_return 7;
    });
    // Started means queued: in deterministic mode the body has not run until the World settles.
    EXPECT_FALSE(t.isDone());
    world.runUntilIdle();
    EXPECT_TRUE(onPool);
    EXPECT_TRUE(t.isDone());
    // Handles to a started task share one result, so awaiting both gives 7 + 7 = 14 from a body
    // that ran once.
    Task<int> copy = t;
    auto sum = [](Task<int> a, Task<int> b) -> Task<int> { co_return co_await a + co_await b; };
    EXPECT_EQ(world.run(sum(t, copy)), 14);
}

TEST(Task, SynchronousBodiesAreAccepted) {
    test::World world;
    // The body returns a plain int and not a Task, and is wrapped all the same.
    auto t = startTask([] { return 5; });
    EXPECT_EQ(world.run(t), 5);
}

TEST(Task, SleepWaitsForTheManualClock) {
    test::World world;
    auto start = Clock::now();
    Clock::time_point woke{};
    auto t = startTask([&]() -> Task<void> {
        co_await Task<>::sleep(2s);
        woke = Clock::now();
    });
    // One millisecond before the deadline the task must still sleep. It wakes exactly at 2 s, as
    // the recorded time confirms.
    world.advance(1999ms);
    EXPECT_FALSE(t.isDone());
    world.advance(1ms);
    EXPECT_TRUE(t.isDone());
    EXPECT_EQ(woke - start, 2s);
}

TEST(Task, CancelledSleepThrowsAtOnceWithoutWaitingForTheClock) {
    test::World world;
    std::vector<std::string> log;
    auto t = startTask([&]() -> Task<void> {
        try {
            // The clock is not moved in this test, so cancellation is the one thing that can end
            // this sleep.
            co_await Task<>::sleep(1h);
            log.push_back("woke");
        } catch (const CancellationError&) {
            log.push_back("cancelled");
        }
        // Catching the error does not clear the request: the task still counts as cancelled
        // afterwards.
        log.push_back(Task<>::isCancelled() ? "flag set" : "flag clear");
    });
    // Brings the task into its sleep first, so that the cancel has to wake a suspended task.
    world.runUntilIdle();
    EXPECT_TRUE(log.empty());
    t.cancel();
    EXPECT_TRUE(t.cancellationRequested());
    world.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"cancelled", "flag set"}));
    EXPECT_EQ(world.clock().pendingCount(), 0u);  // the timer went with the sleep
}

TEST(Task, SleepInAnAlreadyCancelledTaskThrowsAndCheckCancellationThrows) {
    test::World world;
    int steps = 0;
    auto t = startTask([&]() -> Task<void> {
        // yield() does not throw in a cancelled task, so the first step is counted.
        // checkCancellation() then throws before the second, which leaves steps at 1.
        co_await Task<>::yield();
        ++steps;
        Task<>::checkCancellation();
        ++steps;
    });
    // Cancelled before the body has begun, so the request has to be remembered until the task
    // looks at it.
    t.cancel();
    EXPECT_THROW(world.run(t), CancellationError);
    EXPECT_EQ(steps, 1);

    auto s = startTask([&]() -> Task<void> { co_await Task<>::sleep(1s); });
    s.cancel();
    EXPECT_THROW(world.run(s), CancellationError);
}

TEST(Task, CancellationIsNotPassedToAnAwaitingTaskOrFromIt) {
    test::World world;
    auto inner = startTask([]() -> Task<int> {
        co_await Task<>::sleep(1s);
        co_return 1;
    });
    auto outer = startTask([inner]() -> Task<int> { co_return co_await inner; });
    // The cancelled outer task is waiting for inner, not sleeping itself. Its await is not cut
    // short and inner is not cancelled, so after one second it still returns 1.
    outer.cancel();
    world.advance(1s);
    EXPECT_FALSE(inner.cancellationRequested());
    EXPECT_EQ(world.run(outer), 1);
}

TEST(Task, PriorityAndTaskLocalsAreInheritedButNotByDetachedTasks) {
    test::World world;
    static TaskLocal<std::string> requestID{"none"};
    std::vector<std::string> seen;
    auto t = startTask(TaskPriority::high, [&]() -> Task<void> {
        // The value is bound for the duration of this body, so the line logged after it reads
        // "none" again.
        co_await requestID.withValue("r1", [&]() -> Task<void> {
            seen.push_back(requestID.get());
            // Started inside the binding, so it takes over both "r1" and the high priority, logged
            // as 25.
            auto child = startTask([&]() -> Task<void> {
                seen.push_back("child " + requestID.get() + " " +
                               std::to_string(static_cast<int>(Task<>::currentPriority())));
                co_return;
            });
            // A detached task takes nothing from its surroundings: it logs the key's default and
            // its own priority, 21.
            auto detached = startDetached([&]() -> Task<void> {
                seen.push_back("detached " + requestID.get() + " " +
                               std::to_string(static_cast<int>(Task<>::currentPriority())));
                co_return;
            });
            co_await child;
            co_await detached;
        });
        seen.push_back("after " + requestID.get());
    });
    world.run(t);
    EXPECT_EQ(seen, (std::vector<std::string>{"r1", "child r1 25", "detached none 21", "after none"}));
    EXPECT_EQ(requestID.get(), "none");
}

TEST(Task, TaskGroupFirstResultThenCancelTheOther) {
    test::World world;
    std::vector<std::string> log;
    auto t = startTask([&]() -> Task<std::optional<int>> {
        TaskGroup<int> group;
        group.addTask([&]() -> Task<int> {
            co_await Task<>::sleep(1s);
            co_return 1;
        });
        group.addTask([&]() -> Task<int> {
            try {
                co_await Task<>::sleep(10s);
            } catch (const CancellationError&) {
                log.push_back("slow cancelled");
                // Rethrown so that the group receives the error. If it were swallowed, the child
                // would return 2 and the second next() would not throw.
                throw;
            }
            co_return 2;
        });
        // Delivers whichever child finishes first, here the one that sleeps 1 s.
        auto first = co_await group.next();
        group.cancelAll();
        try {
            // Collects the cancelled child as well. Its result is thrown here, and with it taken
            // the group is empty.
            co_await group.next();
        } catch (const CancellationError&) {
            log.push_back("second threw");
        }
        log.push_back(group.isEmpty() ? "empty" : "not empty");
        co_return first;
    });
    // One second is enough: the child with the 10 s sleep is ended by the cancel, not by the
    // clock.
    world.advance(1s);
    ASSERT_TRUE(t.isDone());
    EXPECT_EQ(world.run(t), std::optional<int>(1));
    EXPECT_EQ(log, (std::vector<std::string>{"slow cancelled", "second threw", "empty"}));
}

TEST(Task, CancellingTheParentCancelsGroupChildren) {
    test::World world;
    int cancelled = 0;
    auto t = startTask([&]() -> Task<void> {
        TaskGroup<void> group;
        for (int i = 0; i < 3; ++i) {
            group.addTask([&]() -> Task<void> {
                // Each child handles its own cancellation, so none of the three passes an error on
                // to the group.
                try {
                    co_await Task<>::sleep(1h);
                } catch (const CancellationError&) {
                    ++cancelled;
                }
            });
        }
        co_await group.waitForAll();
    });
    // Gets all three children into their sleeps, and the parent into waitForAll(), before the
    // cancel. Only the parent is cancelled; the children learn of it through the group.
    world.runUntilIdle();
    t.cancel();
    world.runUntilIdle();
    EXPECT_EQ(cancelled, 3);
    EXPECT_TRUE(t.isDone());
}

namespace {

// An actor that records, for each call, whether the code after the hop was really running isolated
// on it.
class Recorder : public Actor {
public:
    // Takes the text by value, so the coroutine owns it however long it stays suspended.
    Task<void> note(std::string what) {
        // Until this hop the body is on the caller's executor, so the two logs must be touched
        // after it and not before.
        co_await hop();
        onActor.push_back(isIsolated());
        log.push_back(std::move(what));
    }
    std::vector<std::string> log;
    std::vector<bool> onActor;
};

}  // namespace

TEST(Task, CallerContinuesOnItsOwnExecutorAfterAnActorCall) {
    test::World world;
    auto actor = std::make_shared<Recorder>();
    std::vector<bool> onMain;
    auto t = MainActor::startTask([&]() -> Task<void> {
        onMain.push_back(MainActor::isIsolated());
        co_await actor->note("a");
        // The await ran code on the actor, yet the caller is back on main and off the actor, which
        // gives true, true, false.
        onMain.push_back(MainActor::isIsolated());
        onMain.push_back(actor->isIsolated());
    });
    world.run(t);
    EXPECT_EQ(onMain, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(actor->onActor, std::vector<bool>{true});
}

TEST(Task, MainActorRunExecutesOnMainAndReturnsItsValue) {
    test::World world;
    auto t = startTask([&]() -> Task<bool> {
        // The task starts on the pool, so it is expected off main before the call, on main inside
        // it and off main again afterwards.
        bool before = MainActor::isIsolated();
        bool inside = co_await MainActor::run([&] { return MainActor::isIsolated(); });
        co_return !before && inside && !MainActor::isIsolated();
    });
    EXPECT_TRUE(world.run(t));
}

TEST(Task, RunSyncOfATaskWaitingForTimeIsAFatalErrorNotAHang) {
    test::World world;
    auto t = startTask([]() -> Task<int> {
        co_await Task<>::sleep(5s);
        co_return 3;
    });
    // run() does not move the clock, so the sleep cannot end and the wait is reported as fatal.
    // The task itself is unharmed: advancing the clock lets it finish and return 3.
    EXPECT_THROW(world.run(t), FatalError);
    EXPECT_EQ(world.runAdvancing(t), 3);
}

TEST(Task, FatalErrorInsideAnUnawaitedTaskSurfacesOnSettle) {
    test::World world;
    // The handle is dropped at once, so no caller is left to receive the error and it has to
    // surface from the settling call.
    static_cast<void>(startTask([]() -> Task<void> {
        fatalError("inside a task");
        co_return;
    }));
    try {
        world.runUntilIdle();
        FAIL();
    } catch (const FatalError& e) {
        EXPECT_EQ(e.message(), "inside a task");
    }
}

TEST(Task, LazyTaskCannotBeCopiedOrAwaitedTwice) {
    test::World world;
    auto lazy = twice(1);
    // Unlike a started task, a lazy one has a body that can be run just once, so it must have a
    // single owner.
    EXPECT_THROW({ Task<int> copy(lazy); }, FatalError);
    auto t = startTask([&]() -> Task<int> {
        // The first await uses up the lazy task. The second finds nothing left to run and is
        // fatal, which the test sees through run().
        int a = co_await lazy;
        co_return a + co_await lazy;
    });
    EXPECT_THROW(world.run(t), FatalError);
}

TEST(Task, FinishedTasksLeaveNoLiveFrames) {
    test::World world;
    auto before = Runtime::liveTaskCount();
    for (int i = 0; i < 10; ++i) static_cast<void>(startTask([]() -> Task<int> { co_return co_await twice(1); }));
    // The bodies have not begun, so the ten outer tasks count and the inner twice(1) tasks do not
    // exist yet. All handles are already dropped, so it is finishing that must bring the count
    // back.
    EXPECT_EQ(Runtime::liveTaskCount(), before + 10);
    world.runUntilIdle();
    EXPECT_EQ(Runtime::liveTaskCount(), before);
}
