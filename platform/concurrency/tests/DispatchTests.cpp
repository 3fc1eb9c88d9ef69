/*
 * Tests of dispatch queues, timers, semaphores and the blocking wait of the runtime. A default
 * World is deterministic: jobs run when the test settles or blocks, and time moves when the test
 * advances the clock. Tests that need real parallelism ask for the threaded mode, and there shared
 * results are atomics. A wait that cannot end is expected to raise FatalError, so a deadlock shows
 * up as a checked message and not as a hung test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/DispatchSemaphore.hpp"
#include "platform/concurrency/DispatchSourceTimer.hpp"
#include "platform/concurrency/Thread.hpp"
#include "platform/testing/World.hpp"

using namespace platform;
using namespace std::chrono_literals;

TEST(DispatchTime, ArithmeticSaturatesAndNeverIsTheDistantFuture) {
    DispatchTime t{1000};
    // 2 ms is 2,000,000 ns; added to the 1000 ns of t it gives 2,001,000.
    EXPECT_EQ((t + DispatchTimeInterval::milliseconds(2)).uptimeNanoseconds, 2'001'000u);
    // 5 s is far more than the 1000 ns in t, so the result stops at 0 instead of wrapping round to
    // a huge time.
    EXPECT_EQ((t - DispatchTimeInterval::seconds(5)).uptimeNanoseconds, 0u);
    EXPECT_TRUE((t + DispatchTimeInterval::never()).isDistantFuture());
    EXPECT_TRUE((DispatchTime::distantFuture() + DispatchTimeInterval::seconds(1)).isDistantFuture());
    // A plain floating-point number counts seconds: 0.5 is 500,000,000 ns, plus the 1000 of t.
    EXPECT_EQ((t + 0.5).uptimeNanoseconds, 500'001'000u);
}

TEST(DispatchQueue, SerialQueueRunsBlocksInOrderAfterTheDelay) {
    test::World world;
    auto queue = DispatchQueue::make("com.quorvo.test");
    std::vector<std::string> log;
    // Submitted first but due last: the deadline decides when it joins the queue, not the order of
    // the calls.
    queue->asyncAfter(DispatchTime::now() + 0.3, [&] { log.push_back("late"); });
    queue->async([&] { log.push_back("a"); });
    queue->async([&] { log.push_back("b"); });
    // Settling runs what is due and leaves the clock alone, so the block due at 300 ms stays
    // pending.
    world.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    // One millisecond short of the deadline. The next step lands exactly on 300 ms, which already
    // counts as due.
    world.advance(299ms);
    EXPECT_EQ(log.size(), 2u);
    world.advance(1ms);
    EXPECT_EQ(log.back(), "late");
}

TEST(DispatchQueue, WorkItemCancelledBeforeItRunsIsSkipped) {
    test::World world;
    int runs = 0;
    DispatchWorkItem item([&] { ++runs; });
    DispatchQueue::main().asyncAfter(DispatchTime::now() + 1.0, item);
    // The same item is now submitted twice. This submission runs before the cancel and counts 1;
    // the delayed one comes due after it and must be skipped, so the count stays 1.
    DispatchQueue::main().async(item);
    world.runUntilIdle();
    EXPECT_EQ(runs, 1);
    item.cancel();
    world.advance(1s);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(item.isCancelled());
}

TEST(DispatchQueue, SyncReturnsTheValueAndRethrowsFromTheTestThreadAndFromJobs) {
    test::World world;
    auto queue = DispatchQueue::make("q");
    std::vector<std::string> log;
    queue->async([&] { log.push_back("earlier"); });
    // Nothing has settled the World yet, so sync itself must get the block queued before it to run
    // first. That is why "earlier" precedes "sync" in the log.
    int v = queue->sync([&] {
        log.push_back("sync");
        return 7;
    });
    EXPECT_EQ(v, 7);
    EXPECT_EQ(log, (std::vector<std::string>{"earlier", "sync"}));
    EXPECT_THROW(queue->sync([] { throw std::runtime_error("x"); }), std::runtime_error);

    int fromPool = 0;
    // The same call made from a pool job, where the caller is not the main thread.
    DispatchQueue::global().async([&] { fromPool = queue->sync([] { return 3; }); });
    world.runUntilIdle();
    EXPECT_EQ(fromPool, 3);
}

TEST(DispatchQueue, SyncThatWouldWaitForItselfIsFatal) {
    test::World world;
    try {
        // The test body counts as the main thread, so the block would need the very thread that is
        // waiting for it.
        DispatchQueue::main().sync([] {});
        FAIL();
    } catch (const FatalError& e) {
        EXPECT_EQ(e.message(), "DispatchQueue.main.sync called on the main thread: it would wait for itself (deadlock)");
    }
    auto queue = DispatchQueue::make("q");
    // The inner sync targets the serial queue whose block is still running, so its turn could not
    // come. The error is raised inside a job and reaches the test through runUntilIdle().
    queue->async([&] { queue->sync([] {}); });
    try {
        world.runUntilIdle();
        FAIL();
    } catch (const FatalError& e) {
        EXPECT_EQ(e.message(), "DispatchQueue.sync on q from a block running on that queue: deadlock");
    }
    // Two queues waiting for each other.
    auto a = DispatchQueue::make("a");
    auto b = DispatchQueue::make("b");
    // The block on a waits for b, and the block on b waits for a, which is still occupied by the
    // first block. No queue waits directly for itself here, so the cycle has to be found through
    // both.
    a->async([&] { b->sync([&] { a->sync([] {}); }); });
    EXPECT_THROW(world.runUntilIdle(), FatalError);
}

TEST(DispatchQueue, PerformOnMainSyncFromThePoolRunsOnMain) {
    // Both modes must agree. In threaded mode the results are written away from the test body,
    // hence the atomics.
    for (auto mode : {test::World::Mode::deterministic, test::World::Mode::threaded}) {
        test::World world(mode);
        std::atomic<bool> ranOnMain{false};
        std::atomic<int> value{0};
        DispatchQueue::global().async([&] {
            value = performOnMainSync([&] {
                ranOnMain = Thread::isMainThread();
                return 5;
            });
        });
        // The test thread is main, so settling here is what lets the block run that the pool job
        // is waiting for.
        world.runUntilIdle();
        EXPECT_TRUE(ranOnMain);
        EXPECT_EQ(value, 5);
        EXPECT_EQ(performOnMainSync([] { return 1; }), 1);  // on main: inline
    }
}

TEST(DispatchQueue, QueueSpecificValuesBelongToTheCurrentQueueOnly) {
    test::World world;
    DispatchSpecificKey<std::string> key;
    DispatchSpecificKey<std::string> otherKey;
    auto queue = DispatchQueue::make("with.key", DispatchQoS::utility, DispatchQueue::Kind::concurrent);
    auto other = DispatchQueue::make("other");
    queue->setSpecific(key, std::optional<std::string>("with.key"));
    std::vector<std::optional<std::string>> seen;
    // Three lookups from a block on the queue: a key that was set, a key that was not, and the
    // first key again from inside a sync on another queue. The last is empty because the lookup
    // follows the queue now running, not the one that made the call.
    queue->async([&] {
        seen.push_back(DispatchQueue::getSpecific(key));
        seen.push_back(DispatchQueue::getSpecific(otherKey));
        seen.push_back(other->sync([&] { return DispatchQueue::getSpecific(key); }));
    });
    world.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::optional<std::string>>{"with.key", std::nullopt, std::nullopt}));
    // The test body is on the main queue, which has no value for the key. Asking the queue object
    // directly still finds it.
    EXPECT_EQ(DispatchQueue::getSpecific(key), std::nullopt);
    EXPECT_EQ(queue->specific(key), "with.key");
    EXPECT_EQ(DispatchQueue::current(), &DispatchQueue::main());
}

TEST(DispatchQueue, BarrierRunsAloneAfterEarlierBlocksAndBeforeLaterOnes) {
    test::World world(test::World::Mode::threaded);
    auto queue = DispatchQueue::make("rw", DispatchQoS::defaultQoS, DispatchQueue::Kind::concurrent);
    std::atomic<int> readersInside{0};
    std::atomic<bool> overlap{false};
    // The barrier's count starts at -1 so that a barrier that did not run can be told from one
    // that saw no reads.
    std::atomic<int> readsBefore{0}, readsAfter{0}, readsSeenByBarrier{-1};
    std::atomic<bool> barrierDone{false};
    for (int i = 0; i < 50; ++i) {
        queue->async([&] {
            ++readersInside;
            ++readsBefore;
            --readersInside;
        });
    }
    queue->asyncBarrier([&] {
        // A reader still inside would mean the barrier shared the queue with an earlier block. The
        // count of finished reads, expected to be 50, shows that it also waited for those not yet
        // started.
        if (readersInside.load() != 0) overlap = true;
        readsSeenByBarrier = readsBefore.load();
        barrierDone = true;
    });
    for (int i = 0; i < 50; ++i) {
        queue->async([&] {
            // These blocks were submitted after the barrier, so seeing barrierDone still false
            // would mean one had overtaken it.
            if (!barrierDone) overlap = true;
            ++readsAfter;
        });
    }
    // A second barrier waits for all earlier blocks, so it sees 50 reads before and 50 after, 100
    // in total. The wait also matters for lifetime: the blocks refer to locals of this test and
    // must be finished before it returns.
    int total = queue->syncBarrier([&] { return readsBefore + readsAfter; });
    EXPECT_EQ(total, 100);
    EXPECT_EQ(readsSeenByBarrier, 50);
    EXPECT_FALSE(overlap);
}

TEST(DispatchSourceTimer, RepeatsOnTheClockUntilCancelled) {
    test::World world;
    auto queue = DispatchQueue::make("timer");
    auto start = Clock::now();
    std::vector<long> firedAtMs;
    {
        auto timer = DispatchSourceTimer::make(*queue);
        timer->schedule(DispatchTime::now() + DispatchTimeInterval::seconds(1), DispatchTimeInterval::seconds(1));
        timer->setEventHandler([&] { firedAtMs.push_back((Clock::now() - start) / 1ms); });
        world.advance(5s);
        EXPECT_TRUE(firedAtMs.empty());  // created suspended
        timer->resume();
        // Resume and suspend have to balance: resuming a timer that is already running is fatal.
        EXPECT_THROW(timer->resume(), FatalError);
    }
    // The armed timer keeps itself alive without the caller's reference. Its
    // first deadline had passed when it was resumed: it fires at once, then
    // keeps to its one-second grid.
    world.advance(3500ms);
    // Four seconds of deadlines passed while the timer was suspended or overdue, yet they yield a
    // single event at 5000. The clock then runs to 8500, which leaves room for 6000, 7000 and
    // 8000.
    EXPECT_EQ(firedAtMs, (std::vector<long>{5000, 6000, 7000, 8000}));
}

TEST(DispatchSourceTimer, CancelAndSuspendStopEvents) {
    test::World world;
    auto timer = DispatchSourceTimer::make(DispatchQueue::main());
    int fired = 0;
    bool cancelHandlerRan = false;
    timer->schedule(DispatchTime::now() + 1.0, 1.0);
    timer->setEventHandler([&] { ++fired; });
    timer->setCancelHandler([&] { cancelHandlerRan = true; });
    timer->resume();
    world.advance(1s);
    EXPECT_EQ(fired, 1);
    // Three periods go by while suspended, and none of them may reach the handler.
    timer->suspend();
    world.advance(3s);
    EXPECT_EQ(fired, 1);
    timer->resume();
    world.runUntilIdle();
    timer->cancel();
    world.advance(5s);
    // One more event is allowed because a deadline that passed during the suspension may fire once
    // the timer is resumed. The five periods after the cancel must add nothing.
    EXPECT_LE(fired, 2);
    EXPECT_TRUE(cancelHandlerRan);
    EXPECT_TRUE(timer->isCancelled());
}

TEST(DispatchSemaphore, BlockingWaitsWorkOrFailInsteadOfHanging) {
    {
        test::World world(test::World::Mode::threaded);
        DispatchSemaphore done(0);
        std::atomic<int> value{0};
        DispatchQueue::global().async([&] {
            // Stored before the signal, so the waiting thread is sure to see 9 once wait()
            // returns.
            value = 9;
            done.signal();
        });
        done.wait();
        EXPECT_EQ(value, 9);
    }
    {
        test::World world;  // deterministic: the wait runs the pool job itself
        DispatchSemaphore done(0);
        DispatchQueue::global().async([&] { done.signal(); });
        done.wait();
        // The single signal was used up by the wait above, so no count is left to take.
        EXPECT_FALSE(done.tryWait());
        try {
            done.wait();
            FAIL();
        } catch (const FatalError& e) {
            EXPECT_EQ(e.message(),
                      "DispatchSemaphore.wait() would wait for ever: nothing that may run can end the wait (deadlock)");
        }
        // A main job the waiting main thread would need never runs.
        DispatchQueue::main().async([&] { done.signal(); });
        EXPECT_THROW(done.wait(), FatalError);
    }
    {
        test::World world(test::World::Mode::threaded);
        // With real threads this wait is ended by the watchdog, shortened here to 20 ms to keep
        // the test quick. The setting belongs to Runtime and not to this World, so the old value
        // is put back for later tests.
        auto saved = Runtime::watchdog();
        Runtime::setWatchdog(20ms);
        DispatchSemaphore never(0);
        EXPECT_THROW(never.wait(), FatalError);
        Runtime::setWatchdog(saved);
    }
}

TEST(DispatchSemaphore, OutsideWorkEndingRightAfterTheWaitFoundNothingToRunIsNoDeadlock) {
    // A network thread posts its result (or ends the wait itself) and ends
    // its outside work just after the waiting test thread found no job to
    // run and before it looks at the outside work. The wait's predicate,
    // which the blocked thread reads at exactly that point, lets the thread
    // do it there. Outside work that ends without either is a deadlock.
    enum class Outside { postsAJob, endsTheWaitItself, endsWithNothing };
    test::World world;
    for (auto outside : {Outside::postsAJob, Outside::endsTheWaitItself, Outside::endsWithNothing}) {
        std::mutex mutex;
        std::condition_variable cv;
        // The posted job holds its own reference to the flag, so the flag lives as long as any job
        // that may still set it.
        auto done = std::make_shared<std::atomic<bool>>(false);
        // Announces that something outside the executors may still end the wait. Until work.end()
        // is called, an empty job queue alone does not prove a deadlock.
        auto work = Runtime::beginExternalWork();
        int reads = 0;
        auto ready = [&] {
            const bool now = *done;
            // The first read is the loop's; the second follows the search.
            if (++reads == 2) {
                // Joining at once fits everything the thread does into this one read of the
                // predicate, so the race happens the same way on each run.
                std::thread([&] {
                    if (outside == Outside::postsAJob) DispatchQueue::global().async([done] { *done = true; });
                    if (outside == Outside::endsTheWaitItself) *done = true;
                    work.end();
                }).join();
            }
            // Returns the value read before the thread ran. On the second read that is false even
            // if the thread has just set the flag, so the wait must look again before it reports a
            // deadlock.
            return now;
        };
        std::unique_lock lock(mutex);
        if (outside == Outside::endsWithNothing) {
            try {
                Runtime::blockUntil(lock, cv, ready, "The wait");
                FAIL();
            } catch (const FatalError& e) {
                EXPECT_EQ(e.message(), "The wait would wait for ever: nothing that may run can end the wait (deadlock)");
            }
        } else {
            // On failure the number tells the case: 0 for the posted job, 1 for the thread that
            // ends the wait itself.
            EXPECT_NO_THROW(Runtime::blockUntil(lock, cv, ready, "The wait")) << static_cast<int>(outside);
            EXPECT_TRUE(*done);
        }
        // Clears whatever this case left queued, since the three cases share one World.
        world.runUntilIdle();
        EXPECT_GE(reads, 2) << "the outside work ran in the window";
    }
}

TEST(DispatchQueue, BlockedPoolWorkersDoNotStarveTheWorkTheyWaitFor) {
    // More blocks wait on the global queue than the pool has workers, and
    // what releases them is queued behind them: the pool starts workers for
    // the blocked ones, as the platform's does, instead of hanging.
    test::World world(test::World::Mode::threaded);
    constexpr int waiting = 20;
    auto gate = std::make_shared<DispatchSemaphore>(0);
    std::atomic<int> released{0};
    for (int i = 0; i < waiting; ++i) {
        DispatchQueue::global().async([gate, &released] {
            gate->wait();
            ++released;
        });
    }
    // Each waiting block takes one signal, so 20 signals release exactly the 20 blocks.
    DispatchQueue::global().async([gate] {
        for (int i = 0; i < waiting; ++i) gate->signal();
    });
    // The blocks refer to the local counter, so the test waits until all of them have incremented
    // it.
    EXPECT_TRUE(world.runUntil([&] { return released.load() == waiting; }));
}
