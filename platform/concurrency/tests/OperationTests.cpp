/*
 * Tests of operations and the queues that run them. An operation announces each state change
 * before and after it happens, and a queue starts the next operation when a running one is
 * finished, not when its start() returns. ManualOperation makes that difference visible, because
 * it stays executing until the test calls finish(). The tests also cover cancellation, completion
 * blocks and misuse that is fatal.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/concurrency/BlockOperation.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/OperationQueue.hpp"
#include "platform/testing/World.hpp"

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Ends later, when the test says so, announcing its state changes.
class ManualOperation : public Operation {
public:
    // Tells a queue that the return of start() does not mean the end of the work.
    bool isAsynchronous() const override { return true; }
    bool isExecuting() const override { return executing_; }
    bool isFinished() const override { return finished_; }
    void start() override {
        // Cancelled before it began: it goes straight to finished without executing, because a
        // queue frees its slot only for an operation that finishes.
        if (isCancelled()) {
            finish();
            return;
        }
        willChangeValue("isExecuting");
        executing_ = true;
        didChangeValue("isExecuting");
    }
    // Each flag changes between its will and did calls, so observers are told on both sides of the
    // change. Executing ends before finished begins, the order BlockOperation is also expected to
    // follow.
    void finish() {
        willChangeValue("isExecuting");
        executing_ = false;
        didChangeValue("isExecuting");
        willChangeValue("isFinished");
        finished_ = true;
        didChangeValue("isFinished");
    }

private:
    // Atomic because the flags can be read and written from different threads.
    std::atomic<bool> executing_{false};
    std::atomic<bool> finished_{false};
};

}  // namespace

TEST(Operation, SynchronousStartPostsChangesAroundMainAndRunsTheCompletionBlock) {
    test::World world;
    std::vector<std::string> log;
    auto op = BlockOperation::make([&] { log.push_back("main"); });
    // The observer is called twice for a change, with prior true before it and false after it.
    op->addObserver([&](Operation&, std::string_view key, bool prior) {
        log.push_back(std::string(prior ? "will " : "did ") + std::string(key));
    });
    op->setCompletionBlock([&] { log.push_back("completion"); });
    op->start();
    EXPECT_TRUE(op->isFinished());
    EXPECT_FALSE(op->isExecuting());
    world.runUntilIdle();
    // Eight entries: a pair as execution begins, the block itself, a pair as execution ends, a
    // pair for finishing, then the completion block.
    EXPECT_EQ(log, (std::vector<std::string>{"will isExecuting", "did isExecuting", "main", "will isExecuting",
                                             "did isExecuting", "will isFinished", "did isFinished", "completion"}));
    op->start();  // finished: nothing happens
    EXPECT_EQ(log.size(), 8u);
}

TEST(Operation, CancelledOperationFinishesWithoutRunningMain) {
    test::World world;
    bool ran = false;
    auto op = BlockOperation::make([&] { ran = true; });
    op->cancel();
    // Starting is still needed after the cancel: it is what moves the operation to finished, with
    // the block skipped.
    op->start();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(op->isFinished());
    EXPECT_TRUE(op->isCancelled());
}

TEST(OperationQueue, SerialQueueRunsOneAtATimeInOrderAndWaitsForAsynchronousOperations) {
    test::World world;
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    std::vector<std::string> log;
    auto slow = std::make_shared<ManualOperation>();
    queue.addOperation([&] { log.push_back("first"); });
    queue.addOperation(slow);
    queue.addOperation([&] { log.push_back("third"); });
    // The first operation ends and slow begins, but slow does not finish and so holds the only
    // slot. The count of 2 is slow itself plus the third, still waiting.
    world.runUntilIdle();
    EXPECT_EQ(log, std::vector<std::string>{"first"});
    EXPECT_TRUE(slow->isExecuting());
    EXPECT_EQ(queue.operationCount(), 2u);
    // Announces isFinished, which frees the slot for the third operation.
    slow->finish();
    world.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "third"}));
    EXPECT_EQ(queue.operationCount(), 0u);
    // An operation runs once, so adding a finished one again is fatal.
    EXPECT_THROW(queue.addOperation(slow), FatalError);
}

TEST(OperationQueue, CancelAllFinishesPendingOperationsWithoutRunningThem) {
    test::World world;
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    auto running = std::make_shared<ManualOperation>();
    std::vector<std::string> log;
    auto pending = BlockOperation::make([&] { log.push_back("ran"); });
    pending->setCompletionBlock([&] { log.push_back("completion"); });
    queue.addOperation(running);
    queue.addOperation(pending);
    world.runUntilIdle();
    // For the running operation this sets the cancelled flag and no more. It keeps the only slot,
    // so the pending one is dealt with after running->finish().
    queue.cancelAllOperations();
    EXPECT_TRUE(running->isCancelled());
    EXPECT_TRUE(running->isExecuting());  // started work must end itself
    running->finish();
    world.runUntilIdle();
    // The pending operation's block was skipped, yet its completion block still ran, so code
    // waiting for completion is told about cancelled work too.
    EXPECT_EQ(log, std::vector<std::string>{"completion"});
    EXPECT_TRUE(pending->isFinished());
}

TEST(OperationQueue, UnlimitedQueueRunsConcurrentlyAndMainQueueRunsOnMain) {
    test::World world(test::World::Mode::threaded);
    OperationQueue queue;
    std::atomic<int> done{0};
    for (int i = 0; i < 20; ++i) queue.addOperation([&] { ++done; });
    // Blocks the test thread until the queue is empty, so all 20 increments have happened when the
    // count is read.
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(done, 20);

    std::atomic<bool> onMain{false};
    OperationQueue::main().addOperation([&] { onMain = MainExecutor::isMainThread(); });
    world.runUntilIdle();
    EXPECT_TRUE(onMain);
    // The main queue has a single thread to run on, so its width is 1.
    EXPECT_EQ(OperationQueue::main().maxConcurrentOperationCount(), 1);
}

TEST(Operation, StartingAnExecutingOperationIsFatal) {
    test::World world;
    auto op = std::make_shared<ManualOperation>();
    op->start();
    try {
        // The qualified call goes past the override, which would just set the flag again, and
        // reaches the base class's check.
        op->Operation::start();
        FAIL();
    } catch (const FatalError& e) {
        EXPECT_EQ(e.message(), "Operation is already executing");
    }
}
