/*
 * Forwards each call to one operation queue through queue_, whichever constructor set it.
 */
#include "ZNTChronel/LiveQueue.hpp"

namespace zntchronel {

// queue_ is read from owned_, so owned_ must stay declared before it.
LiveQueue::LiveQueue(std::shared_ptr<platform::OperationQueue> queue) : owned_(std::move(queue)), queue_(owned_.get()) {}

LiveQueue::LiveQueue(platform::OperationQueue& queue) : queue_(&queue) {}

void LiveQueue::add(std::function<void()> block) { queue_->addOperation(std::move(block)); }

void LiveQueue::add(std::shared_ptr<platform::Operation> operation) { queue_->addOperation(std::move(operation)); }

void LiveQueue::cancelAll() { queue_->cancelAllOperations(); }

}  // namespace zntchronel
