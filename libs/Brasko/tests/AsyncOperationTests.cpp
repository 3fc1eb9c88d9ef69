/*
 * Tests two kinds of asynchronous operation: one that runs a block and ends when the block's
 * completion is called, and one that is subclassed and driven by a settable state. Most tests
 * record the change notifications and compare their exact order, because an operation queue relies
 * on them to learn when an operation starts and ends. Stops on misuse are captured as messages, so
 * a test can go on after them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Brasko/AsyncBlockOperation.hpp"
#include "Brasko/BraskoAsyncOperation.hpp"
#include "platform/testing/FatalStop.hpp"
#include "platform/concurrency/OperationQueue.hpp"
#include "platform/testing/World.hpp"

namespace brasko {
namespace {

using platform::test::stopMessage;

// "will isExecuting", "did isFinished", ... in the order posted.
std::shared_ptr<std::vector<std::string>> recordChanges(platform::Operation& operation) {
    // Held by both the observer and the test, so it stays valid whichever of the two goes first.
    auto log = std::make_shared<std::vector<std::string>>();
    operation.addObserver([log](platform::Operation&, std::string_view key, bool prior) {
        // Left out so that the tests that cancel compare only the changes of the running state.
        if (key == "isCancelled") return;
        log->push_back(std::string(prior ? "will " : "did ") + std::string(key));
    });
    return log;
}

TEST(AsyncBlockOperation, CompletionEndsTheOperationLater) {
    AsyncBlockOperation::Completion completion;
    int calls = 0;
    auto operation = AsyncBlockOperation::make([&](AsyncBlockOperation::Completion done) {
        ++calls;
        // Keeps the completion beyond the block, so the operation goes on executing after start()
        // has returned.
        completion = std::move(done);
    });
    auto changes = recordChanges(*operation);
    EXPECT_TRUE(operation->isAsynchronous());
    operation->start();
    EXPECT_TRUE(operation->isExecuting());
    EXPECT_FALSE(operation->isFinished());
    EXPECT_EQ(*changes, (std::vector<std::string>{"will isExecuting", "did isExecuting"}));

    // A second start during execution is a misuse and stops with a message; the block isn't run
    // again, as the call count at the end shows.
    EXPECT_EQ(stopMessage([&] { operation->start(); }), "Operation is already executing");
    // The exchange empties the variable before the call, so the callback is destroyed afterwards
    // and no longer holds the operation.
    std::exchange(completion, nullptr)();  // the callback keeps the operation alive
    EXPECT_FALSE(operation->isExecuting());
    EXPECT_TRUE(operation->isFinished());
    // The end posts two complete pairs, first for isExecuting and then for isFinished; the first
    // two entries come from start().
    EXPECT_EQ(*changes, (std::vector<std::string>{"will isExecuting", "did isExecuting", "will isExecuting",
                                                  "did isExecuting", "will isFinished", "did isFinished"}));
    operation->start();  // finished: nothing happens
    EXPECT_EQ(calls, 1);
}

TEST(AsyncBlockOperation, CompletionCalledInsideTheBlockFinishesBeforeStartReturns) {
    // Completes while start() is still on the stack, so the operation must already count as
    // executing when the block is called.
    auto operation = AsyncBlockOperation::make([](AsyncBlockOperation::Completion done) { done(); });
    operation->start();
    EXPECT_TRUE(operation->isFinished());
    EXPECT_FALSE(operation->isExecuting());
}

TEST(AsyncBlockOperation, CancelledBeforeStartFinishesWithoutRunning) {
    bool ran = false;
    auto operation = AsyncBlockOperation::make([&](AsyncBlockOperation::Completion done) {
        ran = true;
        done();
    });
    auto changes = recordChanges(*operation);
    operation->cancel();
    operation->start();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(operation->isFinished());
    // The operation never executed, so isExecuting isn't posted at all, but isFinished has to be:
    // a queue waits for it even after a cancellation.
    EXPECT_EQ(*changes, (std::vector<std::string>{"will isFinished", "did isFinished"}));
}

TEST(AsyncBlockOperation, StartingOneThatIsNotReadyStops) {
    struct NotReady : AsyncBlockOperation {
        using AsyncBlockOperation::AsyncBlockOperation;
        bool isReady() const override { return false; }
    };
    // Built with make_shared, because make() is used for the plain class and this test needs the
    // subclass that overrides isReady().
    auto operation = std::make_shared<NotReady>([](AsyncBlockOperation::Completion done) { done(); });
    EXPECT_EQ(stopMessage([&] { operation->start(); }), "Operation is not ready to be started");
}

TEST(AsyncBlockOperation, ASerialQueueStartsTheNextOnlyWhenTheWorkHasEnded) {
    platform::test::World world;
    platform::OperationQueue queue;
    // With a limit of one, the second operation can start only when the first is finished, not
    // merely when its block has returned.
    queue.setMaxConcurrentOperationCount(1);
    std::vector<std::string> events;
    AsyncBlockOperation::Completion finishFirst;
    bool completionBlockRan = false;
    auto first = AsyncBlockOperation::make([&](AsyncBlockOperation::Completion done) {
        events.push_back("first started");
        finishFirst = std::move(done);
    });
    first->setCompletionBlock([&] { completionBlockRan = true; });
    auto second = AsyncBlockOperation::make([&](AsyncBlockOperation::Completion done) {
        events.push_back("second started");
        done();
    });
    queue.addOperation(first);
    queue.addOperation(second);
    world.runUntilIdle();
    // The queue has nothing more to do, yet the second operation is held back because the first
    // one's completion hasn't been called.
    EXPECT_EQ(events, std::vector<std::string>{"first started"});
    // Called from outside the queue; the notifications this posts are what lets the queue move on.
    std::exchange(finishFirst, nullptr)();
    world.runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"first started", "second started"}));
    EXPECT_TRUE(completionBlockRan);
    EXPECT_EQ(queue.operationCount(), 0u);
}

class RecordingOperation : public BraskoAsyncOperation {
public:
    // The base class is fully constructed before this initializer runs, so the observer can be
    // added to *this here.
    std::shared_ptr<std::vector<std::string>> changes = recordChanges(*this);
    std::vector<std::string> changesAtExecute;
    bool executed = false;

    // Leaves the operation executing; the test itself has to set the finished state.
    void execute() override {
        executed = true;
        // Takes a copy, not the shared pointer, because the log goes on growing after this point.
        changesAtExecute = *changes;
    }
};

TEST(BraskoAsyncOperation, StartPostsTheStateChangesBeforeExecuting) {
    auto operation = std::make_shared<RecordingOperation>();
    EXPECT_TRUE(operation->isAsynchronous());
    EXPECT_EQ(operation->state(), BraskoAsyncOperation::State::ready);
    operation->start();
    EXPECT_TRUE(operation->executed);
    // Going from ready to executing touches two keys. Both "will" entries come before both "did"
    // entries, the old state's key first, and all four precede execute().
    EXPECT_EQ(operation->changesAtExecute,
              (std::vector<std::string>{"will isReady", "will isExecuting", "did isReady", "did isExecuting"}));
    EXPECT_TRUE(operation->isExecuting());
    operation->setState(BraskoAsyncOperation::State::finished);
    EXPECT_TRUE(operation->isFinished());
    EXPECT_FALSE(operation->isExecuting());
    // Skips the four entries posted by start(), leaving those of the change from executing to
    // finished.
    EXPECT_EQ(std::vector<std::string>(operation->changes->begin() + 4, operation->changes->end()),
              (std::vector<std::string>{"will isExecuting", "will isFinished", "did isExecuting", "did isFinished"}));
}

TEST(BraskoAsyncOperation, CancelledBeforeStartFinishesWithoutExecuting) {
    auto operation = std::make_shared<RecordingOperation>();
    operation->cancel();
    operation->start();
    EXPECT_FALSE(operation->executed);
    EXPECT_TRUE(operation->isFinished());
    // The state goes straight from ready to finished, so isExecuting doesn't appear.
    EXPECT_EQ(*operation->changes,
              (std::vector<std::string>{"will isReady", "will isFinished", "did isReady", "did isFinished"}));
}

// A change posts the key of the old state and that of the new one without comparing them, so when
// both are ready the same key appears twice.
TEST(BraskoAsyncOperation, WritingTheSameStatePostsEachKeyTwice) {
    auto operation = std::make_shared<RecordingOperation>();
    operation->setState(BraskoAsyncOperation::State::ready);
    EXPECT_EQ(*operation->changes,
              (std::vector<std::string>{"will isReady", "will isReady", "did isReady", "did isReady"}));
}

TEST(BraskoAsyncOperation, StatesHaveTheirKeysAsRawValues) {
    using State = BraskoAsyncOperation::State;
    const std::pair<State, std::string> table[] = {
        {State::ready, "isReady"}, {State::executing, "isExecuting"}, {State::finished, "isFinished"}};
    for (const auto& [state, raw] : table) {
        EXPECT_EQ(BraskoAsyncOperation::rawValue(state), raw);
        EXPECT_EQ(platform::rawValue(state), raw);
        // Converts back as well, so the mapping has to work in both directions.
        EXPECT_EQ(BraskoAsyncOperation::stateFromRawValue(raw), state);
    }
    // Only an exact match counts: a different case, a missing prefix or a trailing space gives no
    // state.
    for (const char* text : {"isready", "ready", "", "isFinished "}) {
        EXPECT_FALSE(BraskoAsyncOperation::stateFromRawValue(text).has_value()) << text;
    }
}

TEST(BraskoAsyncOperation, TheBaseExecuteStops) {
    // The base class is used directly, so start() reaches its own execute(), which stops because
    // subclasses are expected to override it.
    auto operation = std::make_shared<BraskoAsyncOperation>();
    EXPECT_EQ(stopMessage([&] { operation->start(); }), "Implement this method");
}

}  // namespace
}  // namespace brasko
