#pragma once
// A Queue that holds its operations until the test runs them, one at a time
// on the test's thread. Not thread-safe: use it from one thread.
#include <cstddef>
#include <memory>
#include <vector>

#include "ZNTChronel/Queue.hpp"

namespace zntchronel {

class TestQueue final : public Queue {
public:
    /// Wraps the block in a block operation and appends it.
    void add(std::function<void()> block) override;
    void add(std::shared_ptr<platform::Operation> operation) override;
    /// Cancels every operation in order, then drops them from the front one
    /// by one, running each one's completion block (if any) on this thread.
    /// Nothing is started.
    void cancelAll() override;

    std::size_t count() const noexcept { return operations_.size(); }
    bool isEmpty() const noexcept { return operations_.empty(); }
    /// Removes the first operation and starts it on the calling thread;
    /// nothing when empty.
    void runNext();

    /// The queued operations in insertion order.
    const std::vector<std::shared_ptr<platform::Operation>>& operations() const noexcept { return operations_; }

private:
    std::vector<std::shared_ptr<platform::Operation>> operations_;
};

}  // namespace zntchronel
