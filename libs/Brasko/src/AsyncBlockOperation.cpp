/*
 * Runs a block as an operation that ends when the block calls the completion closure it was given,
 * not when the block returns.
 */
#include "Brasko/AsyncBlockOperation.hpp"

#include "platform/core/Fatal.hpp"

namespace brasko {

AsyncBlockOperation::AsyncBlockOperation(Block block) : block_(std::move(block)) {}

std::shared_ptr<AsyncBlockOperation> AsyncBlockOperation::make(Block block) {
    return std::make_shared<AsyncBlockOperation>(std::move(block));
}

void AsyncBlockOperation::setExecuting(bool executing) {
    willChangeValue("isExecuting");
    executing_.store(executing);
    didChangeValue("isExecuting");
}

void AsyncBlockOperation::setFinished(bool finished) {
    willChangeValue("isFinished");
    finished_.store(finished);
    didChangeValue("isFinished");
}

void AsyncBlockOperation::start() {
    if (!isReady()) platform::fatalError("Operation is not ready to be started");
    if (isExecuting()) platform::fatalError("Operation is already executing");
    if (isFinished()) return;
    // Cancelled before starting: it finishes without running the block or passing through the
    // executing state.
    if (isCancelled()) {
        setFinished(true);
        return;
    }
    setExecuting(true);
    // The completion closure keeps the operation alive until it is released; shared_from_this
    // needs a shared owner, which make provides.
    auto self = std::static_pointer_cast<AsyncBlockOperation>(shared_from_this());
    block_([self] {
        self->setExecuting(false);
        self->setFinished(true);
    });
}

}  // namespace brasko
