/*
 * Tests of where, when and in what order queued jobs run on the pool, main and serial executors,
 * and of pool jobs handed to a thread that is about to wait. In deterministic mode the test thread
 * runs the jobs itself, in one order across executors, when the test settles or takes a turn. The
 * threaded mode checks exclusion and error delivery with real workers. Errors raised in a job are
 * expected back on the test thread, from the call that settles the World.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/PoolDonation.hpp"
#include "platform/concurrency/SerialExecutor.hpp"
#include "platform/testing/World.hpp"

using namespace platform;
using namespace std::chrono_literals;

TEST(SerialExecutor, RunsJobsOneAtATimeInOrderUnderThreads) {
    test::World world(test::World::Mode::threaded);
    auto serial = SerialExecutor::make("test.serial");
    // A plain vector without a lock: it relies on the serial executor running one job at a time,
    // and is read after the World is idle.
    std::vector<int> order;
    std::atomic<int> inside{0};
    std::atomic<int> maxInside{0};
    constexpr int kJobs = 2000;
    for (int i = 0; i < kJobs; ++i) {
        serial->enqueue([&, i] {
            // A job that runs alone sees 1 here. Two overlapping jobs would bring the count to 2,
            // which the check on maxInside is there to catch.
            int now = ++inside;
            maxInside = std::max(maxInside.load(), now);
            order.push_back(i);
            --inside;
        });
    }
    world.runUntilIdle();
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kJobs));
    for (int i = 0; i < kJobs; ++i) ASSERT_EQ(order[i], i);
    EXPECT_EQ(maxInside.load(), 1);
}

TEST(SerialExecutor, MarksItselfCurrentAndHeld) {
    test::World world;
    auto serial = SerialExecutor::make();
    // Each flag starts as the opposite of what is expected, so a job that did not run fails the
    // test.
    bool current = false, held = false, other = true;
    auto second = SerialExecutor::make();
    serial->enqueue([&] {
        current = serial->isCurrent();
        held = isHeldByCurrentThread(serial.get());
        other = second->isCurrent();
    });
    EXPECT_FALSE(current);
    world.runUntilIdle();
    EXPECT_TRUE(current);
    EXPECT_TRUE(held);
    EXPECT_FALSE(other);
    // Once the jobs are done the test body is on no executor again, so the marking did not outlast
    // the job.
    EXPECT_EQ(currentExecutor(), nullptr);
}

TEST(DeterministicMode, NothingRunsUntilTheTestSettlesAndOrderIsFifoAcrossExecutors) {
    test::World world;
    std::vector<std::string> seen;
    auto serial = SerialExecutor::make();
    globalExecutor().enqueue([&] { seen.push_back("pool1"); });
    mainExecutor().enqueue([&] { seen.push_back("main1"); });
    serial->enqueue([&] { seen.push_back("serial1"); });
    globalExecutor().enqueue([&] {
        seen.push_back("pool2");
        mainExecutor().enqueue([&] { seen.push_back("main2"); });
    });
    EXPECT_TRUE(seen.empty());
    // The count is 5 because a job enqueued while settling is run and counted too. It joins the
    // end of the line, which puts "main2" last.
    EXPECT_EQ(world.runUntilIdle(), 5u);
    EXPECT_EQ(seen, (std::vector<std::string>{"pool1", "main1", "serial1", "pool2", "main2"}));
}

TEST(DeterministicMode, RunOneTurnLeavesWorkEnqueuedDuringTheTurnForTheNext) {
    test::World world;
    std::vector<int> seen;
    mainExecutor().enqueue([&] {
        seen.push_back(1);
        mainExecutor().enqueue([&] { seen.push_back(3); });
    });
    mainExecutor().enqueue([&] { seen.push_back(2); });
    // A turn covers the two jobs queued when it began. The job that pushes 3 was added during the
    // turn and waits for the next one, which therefore counts 1.
    EXPECT_EQ(world.runOneTurn(), 2u);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(world.runOneTurn(), 1u);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(world.runOneTurn(), 0u);
}

TEST(MainThreadCheck, PoolJobsAreNotOnMainEvenOnTheTestThread) {
    test::World world;
    bool poolOnMain = true, mainOnMain = false;
    // The same test thread runs both jobs, so the answer must come from the executor a job belongs
    // to and not from the thread's identity.
    globalExecutor().enqueue([&] { poolOnMain = MainExecutor::isMainThread(); });
    mainExecutor().enqueue([&] { mainOnMain = MainExecutor::isMainThread(); });
    world.runUntilIdle();
    EXPECT_FALSE(poolOnMain);
    EXPECT_TRUE(mainOnMain);
    EXPECT_TRUE(MainExecutor::isMainThread());  // the test body
}

TEST(DeterministicMode, FatalErrorInAJobReachesTheTestAndOtherExceptionsBecomeFatal) {
    test::World world;
    globalExecutor().enqueue([] { fatalError("boom"); });
    try {
        world.runUntilIdle();
        FAIL() << "settle returned";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.message(), "boom");
    }
    // Enqueued after the first failure, which also shows that the World can go on running jobs
    // once an error has come out of it.
    globalExecutor().enqueue([] { throw std::runtime_error("stray"); });
    try {
        world.runUntilIdle();
        FAIL() << "settle returned";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.message(), "Uncaught exception in a job: stray");
    }
}

TEST(ThreadedMode, FatalErrorOnAPoolThreadIsRethrownOnTheTestThread) {
    test::World world(test::World::Mode::threaded);
    globalExecutor().enqueue([] { fatalError("from the pool"); });
    // The exception arises on a worker, where the test could not catch it, so it has to be carried
    // over to the settling call.
    EXPECT_THROW(world.runUntilIdle(), FatalError);
}

TEST(DeterministicMode, SelfReenqueueingWorkIsReportedInsteadOfHanging) {
    test::World world;
    // The function captures itself by reference and adds one new job per run, so the queue does
    // not empty. Settling has to give up by itself.
    std::function<void()> again = [&] { globalExecutor().enqueue(again); };
    globalExecutor().enqueue(again);
    EXPECT_THROW(world.runUntilIdle(), FatalError);
}

TEST(World, DropsPendingWorkAtTheEndAndRestoresLiveMode) {
    int ran = 0;
    {
        test::World world;
        globalExecutor().enqueue([&] { ++ran; });
        // When this scope ends, one job is queued and one timer is pending. Neither may carry over
        // into the next World, even when its clock moves past the timer's one second.
        Clock::scheduleAfter(1s, [&] { ++ran; });
    }
    EXPECT_EQ(Runtime::mode(), Runtime::Mode::live);
    test::World next;
    next.advance(2s);
    EXPECT_EQ(ran, 0);
}

// A thread about to wait anyway keeps the pool job it hands over in a window
// and runs it itself as a pool worker would; outside a window, or when it
// does not take the job, the pool gets it; the test loop always gets it.
TEST(PoolDonation, KeepsOnlyWhatIsHandedOverInAWindowAndLosesNothing) {
    test::World world(test::World::Mode::threaded);
    std::atomic<int> ranOnPool{0};
    Job kept;
    {
        PoolDonation donation;
        {
            PoolDonation::Window window;
            globalExecutor().enqueue([] {});  // kept: the first in the window
            globalExecutor().enqueue([&] { ++ranOnPool; });  // one at most
        }
        globalExecutor().enqueue([&] { ++ranOnPool; });  // outside the window
        // Taking the job passes it to the caller. It is not run in this test, so it adds nothing
        // to the pool's count.
        kept = donation.take();
        EXPECT_TRUE(kept);
        // Declared after the donation, so it is destroyed first: the window closes before the
        // donation ends and gives the untaken job to the pool.
        PoolDonation::Window window;
        globalExecutor().enqueue([&] { ++ranOnPool; });  // not taken: pooled at the end
    }
    world.runUntilIdle();
    // The three are the second job of the first window, the one outside a window and the one left
    // untaken.
    EXPECT_EQ(ranOnPool, 3);

    bool onGlobal = false;
    Job probe = [&] { onGlobal = globalExecutor().isCurrent(); };
    // Runs the job on this thread as if on the global executor. The marking must end with the job,
    // as the last check shows.
    PoolDonation::run(probe);
    EXPECT_TRUE(onGlobal);
    EXPECT_FALSE(globalExecutor().isCurrent());
}

TEST(PoolDonation, IsInertOnTheTestLoop) {
    test::World world;
    bool ran = false;
    {
        PoolDonation donation;
        PoolDonation::Window window;
        globalExecutor().enqueue([&] { ran = true; });
        // Even with a window open the job went to the ordinary queue, so there is nothing to take
        // and settling runs it.
        EXPECT_FALSE(donation.take());
    }
    world.runUntilIdle();
    EXPECT_TRUE(ran);
}
