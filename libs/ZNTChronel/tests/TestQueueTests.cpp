/*
 * Checks TestQueue, which holds operations until the test runs them one by one or cancels them
 * all. The closures read the queue's count while they run, which pins down when an operation
 * leaves the list: before it starts in runNext, but after its completion block in cancelAll.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZNTChronel/TestQueue.hpp"
#include "platform/concurrency/BlockOperation.hpp"

namespace zntchronel {
namespace {

TEST(TestQueue, RunNextStartsTheFirstOperationAfterRemovingIt) {
    TestQueue queue;
    queue.runNext();  // empty: nothing happens
    std::vector<std::string> runs;
    // A value the queue cannot report here, so the later check also fails if the closure never
    // stored a count.
    std::size_t countWhileRunning = 99;
    queue.add([&] {
        runs.push_back("first");
        countWhileRunning = queue.count();
    });
    auto second = platform::BlockOperation::make([&] { runs.push_back("second"); });
    queue.add(second);
    EXPECT_EQ(queue.count(), 2u);
    EXPECT_FALSE(queue.isEmpty());
    EXPECT_EQ(queue.operations()[1], second);

    queue.runNext();
    EXPECT_EQ(runs, std::vector<std::string>{"first"});
    // Two were queued and the running one was already taken out, which leaves 1.
    EXPECT_EQ(countWhileRunning, 1u);
    queue.runNext();
    EXPECT_EQ(runs, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(second->isFinished());
    EXPECT_TRUE(queue.isEmpty());
}

TEST(TestQueue, CancelAllCancelsEveryOperationAndRunsCompletionBlocksInOrder) {
    TestQueue queue;
    std::vector<std::string> events;
    std::vector<std::shared_ptr<platform::Operation>> operations;
    for (std::string name : {"a", "b", "c"}) {
        auto op = platform::BlockOperation::make([&events, name] { events.push_back("ran " + name); });
        // "b" gets no completion block, so cancelAll must also cope with an operation that has
        // none.
        if (name != "b") {
            op->setCompletionBlock([&events, &queue, name] {
                events.push_back("completion " + name + " left " + std::to_string(queue.count()));
            });
        }
        operations.push_back(op);
        queue.add(op);
    }
    queue.cancelAll();
    // "a" still sees all 3 because it is itself in the list; by the time "c" completes, "a" and
    // "b" are gone and only "c" is left.
    EXPECT_EQ(events, (std::vector<std::string>{"completion a left 3", "completion c left 1"}));
    EXPECT_TRUE(queue.isEmpty());
    for (const auto& op : operations) {
        EXPECT_TRUE(op->isCancelled());
        EXPECT_FALSE(op->isFinished());  // never started
    }
}

}  // namespace
}  // namespace zntchronel
