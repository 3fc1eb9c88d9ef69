/*
 * Holds operations in a vector whose front is next, until runNext() starts one or cancelAll()
 * drops them.
 */
#include "ZNTChronel/TestQueue.hpp"

#include "platform/concurrency/BlockOperation.hpp"

namespace zntchronel {

void TestQueue::add(std::function<void()> block) { operations_.push_back(platform::BlockOperation::make(std::move(block))); }

void TestQueue::add(std::shared_ptr<platform::Operation> operation) { operations_.push_back(std::move(operation)); }

void TestQueue::cancelAll() {
    // A copy: cancel notifications may run code that touches the queue.
    const auto operations = operations_;
    for (const auto& operation : operations) operation->cancel();
    // Looks at the live list on each turn, so operations added by a completion block are dropped
    // too.
    while (!operations_.empty()) {
        auto first = operations_.front();
        if (auto completion = first->completionBlock()) completion();
        operations_.erase(operations_.begin());
    }
}

void TestQueue::runNext() {
    if (operations_.empty()) return;
    auto first = operations_.front();
    // Removed before it starts, so code run by the operation sees a queue without it and can add
    // or run others.
    operations_.erase(operations_.begin());
    first->start();
}

}  // namespace zntchronel
