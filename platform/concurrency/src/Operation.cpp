/*
 * Takes an operation through its states and tells observers of a change both before and after the
 * flag moves. start() drives main() and ends in the finished state, whose announcement hands the
 * completion block to the global executor. The mutex guards the observer list and the completion
 * block, while the state flags are atomic.
 */
#include "platform/concurrency/Operation.hpp"

#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/core/Fatal.hpp"

namespace platform {

void Operation::start() {
    if (isFinished()) return;
    if (isExecuting()) fatalError("Operation is already executing");
    if (!isReady()) fatalError("Operation is not ready to be started");
    // A cancelled operation skips main() but still becomes finished, so whoever waits for
    // isFinished is released.
    if (!isCancelled()) {
        willChangeValue("isExecuting");
        executing_.store(true);
        didChangeValue("isExecuting");
        main();
        willChangeValue("isExecuting");
        executing_.store(false);
        didChangeValue("isExecuting");
    }
    willChangeValue("isFinished");
    finished_.store(true);
    didChangeValue("isFinished");
}

void Operation::cancel() {
    if (cancelled_.load()) return;
    willChangeValue("isCancelled");
    cancelled_.store(true);
    didChangeValue("isCancelled");
}

std::function<void()> Operation::completionBlock() const {
    std::lock_guard lock(mutex_);
    return completion_;
}

void Operation::setCompletionBlock(std::function<void()> block) {
    std::lock_guard lock(mutex_);
    completion_ = std::move(block);
}

void Operation::willChangeValue(std::string_view key) { notify(key, true); }

void Operation::didChangeValue(std::string_view key) {
    notify(key, false);
    // The exchange lets only the first finished announcement schedule the block, even if the key
    // is announced again.
    if (key == "isFinished" && isFinished() && !completionScheduled_.exchange(true)) {
        if (auto block = completionBlock()) globalExecutor().enqueue(std::move(block));
    }
}

std::size_t Operation::addObserver(Observer observer) {
    std::lock_guard lock(mutex_);
    observers_.emplace_back(nextToken_, std::move(observer));
    return nextToken_++;
}

void Operation::removeObserver(std::size_t token) {
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [token](const auto& o) { return o.first == token; });
}

void Operation::notify(std::string_view key, bool prior) {
    // Calling a copy without the mutex lets an observer add or remove observers; one removed
    // meanwhile may still get this call.
    std::vector<Observer> observers;
    {
        std::lock_guard lock(mutex_);
        for (auto& [token, o] : observers_) observers.push_back(o);
    }
    for (auto& o : observers) o(*this, key, prior);
}

}  // namespace platform
