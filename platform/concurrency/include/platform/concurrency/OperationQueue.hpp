#pragma once
// Runs operations: those that are ready start in the order they were added,
// at most maxConcurrentOperationCount at a time (unlimited by default, 1 for a
// serial queue), on the pool (OperationQueue::main(): on the main executor,
// one at a time). The queue keeps each operation until it has finished.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/concurrency/Executor.hpp"
#include "platform/concurrency/Operation.hpp"

namespace platform {

class OperationQueue {
public:
    static constexpr int defaultMaxConcurrentOperationCount = -1;

    OperationQueue();
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    static OperationQueue& main();

    /// Adds an operation; adding one that is already in a queue, executing
    /// or finished goes to fatalError.
    void addOperation(std::shared_ptr<Operation> operation);
    /// Wraps `block` in a BlockOperation and adds it.
    void addOperation(std::function<void()> block);
    /// Cancels every operation of the queue; pending ones still start (and
    /// finish at once) so that their completion blocks run.
    void cancelAllOperations();
    /// Blocks until the queue is empty (see Runtime::blockUntil).
    void waitUntilAllOperationsAreFinished();

    std::vector<std::shared_ptr<Operation>> operations() const;
    std::size_t operationCount() const;
    int maxConcurrentOperationCount() const;
    void setMaxConcurrentOperationCount(int count);

    std::string name;

private:
    struct State;
    explicit OperationQueue(std::shared_ptr<Executor> executor, int maxConcurrent);
    std::shared_ptr<State> state_;
};

}  // namespace platform
