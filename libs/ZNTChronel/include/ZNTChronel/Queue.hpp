#pragma once
// A queue of operations, as the in-house libraries see it. LiveQueue wraps an
// operation queue; TestQueue and UnimplementedQueue replace it in tests.
#include <functional>
#include <memory>

#include "platform/concurrency/Operation.hpp"

namespace zntchronel {

class Queue {
public:
    virtual ~Queue() = default;

    /// Runs `block` as an operation.
    virtual void add(std::function<void()> block) = 0;
    /// Enqueues `operation`.
    virtual void add(std::shared_ptr<platform::Operation> operation) = 0;
    /// Cancels every operation the queue holds.
    virtual void cancelAll() = 0;
};

}  // namespace zntchronel
