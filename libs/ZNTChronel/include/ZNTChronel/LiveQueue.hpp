#pragma once
// An operation queue as a Queue: add() is the queue's addOperation (a block
// is wrapped in a block operation), cancelAll() its cancelAllOperations().
// Operations run as the queue's own concurrency limit allows.
#include <memory>

#include "ZNTChronel/Queue.hpp"
#include "platform/concurrency/OperationQueue.hpp"

namespace zntchronel {

class LiveQueue final : public Queue {
public:
    /// Shares ownership of `queue`.
    explicit LiveQueue(std::shared_ptr<platform::OperationQueue> queue);
    /// Uses a queue that outlives this object (OperationQueue::main()).
    explicit LiveQueue(platform::OperationQueue& queue);

    void add(std::function<void()> block) override;
    void add(std::shared_ptr<platform::Operation> operation) override;
    void cancelAll() override;

    platform::OperationQueue& operationQueue() const noexcept { return *queue_; }

private:
    std::shared_ptr<platform::OperationQueue> owned_;
    platform::OperationQueue* queue_;
};

}  // namespace zntchronel
