/*
 * Holds added operations in order and starts the ready ones on an executor, up to a concurrency
 * limit. An observer on each operation feeds changes back: a readiness change calls pump(), and a
 * finish removes the entry, frees its slot and pumps again. One mutex guards the entries and the
 * running count. Operations are handed to the executor outside it, because their notifications
 * come back into the queue and lock it again.
 */
#include "platform/concurrency/OperationQueue.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "platform/concurrency/BlockOperation.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/Runtime.hpp"
#include "platform/core/Fatal.hpp"

namespace platform {

struct OperationQueue::State : std::enable_shared_from_this<State> {
    struct Entry {
        std::shared_ptr<Operation> operation;
        std::size_t observer = 0;
        bool started = false;
    };

    std::shared_ptr<Executor> executor;
    mutable std::mutex mutex;
    std::condition_variable emptied;
    std::vector<Entry> entries;  // in the order added
    int maxConcurrent = defaultMaxConcurrentOperationCount;
    // Counts operations handed to the executor and not yet finished, including those that have not
    // begun to run.
    int running = 0;

    void add(std::shared_ptr<Operation> op) {
        if (op->isExecuting() || op->isFinished() || !op->claimForQueue()) {
            fatalError("OperationQueue.addOperation: the operation is already in a queue, executing or finished");
        }
        // A weak reference avoids a cycle, since the entries own the operation and the operation
        // owns this observer.
        std::weak_ptr<State> weak = weak_from_this();
        std::size_t token = op->addObserver([weak](Operation& o, std::string_view key, bool prior) {
            if (prior) return;
            if (auto self = weak.lock()) {
                if (key == "isFinished" && o.isFinished()) {
                    self->finished(o);
                } else if (key == "isReady") {
                    self->pump();
                }
            }
        });
        {
            std::lock_guard lock(mutex);
            entries.push_back(Entry{std::move(op), token, false});
        }
        pump();
    }

    void pump() {
        std::vector<std::shared_ptr<Operation>> toStart;
        {
            std::lock_guard lock(mutex);
            for (auto& e : entries) {
                // A negative limit means no limit, and zero starts nothing. With limit 2 and
                // running 2 the loop stops; once one finishes, running is 1 and the next pump can
                // start one more.
                if (maxConcurrent >= 0 && running >= maxConcurrent) break;
                // An operation that is not ready is passed over, so a later ready one can overtake
                // it.
                if (e.started || !e.operation->isReady()) continue;
                e.started = true;
                ++running;
                toStart.push_back(e.operation);
            }
        }
        for (auto& op : toStart) {
            executor->enqueue([op] { op->start(); });
        }
    }

    void finished(Operation& op) {
        // Holds a reference past the erase, so the operation cannot be destroyed here while the
        // mutex is held.
        std::shared_ptr<Operation> keep;
        {
            std::lock_guard lock(mutex);
            auto it = std::find_if(entries.begin(), entries.end(),
                                   [&](const Entry& e) { return e.operation.get() == &op; });
            if (it == entries.end()) return;
            keep = it->operation;
            // An operation started by hand can finish without having taken a slot, so only entries
            // that pump() started give one back.
            if (it->started) --running;
            keep->removeObserver(it->observer);
            entries.erase(it);
            if (entries.empty()) emptied.notify_all();
        }
        pump();
    }
};

OperationQueue::OperationQueue() : OperationQueue(GlobalExecutor::sharedPtr(), defaultMaxConcurrentOperationCount) {}

OperationQueue::OperationQueue(std::shared_ptr<Executor> executor, int maxConcurrent)
    : state_(std::make_shared<State>()) {
    state_->executor = std::move(executor);
    state_->maxConcurrent = maxConcurrent;
}

OperationQueue::~OperationQueue() = default;

OperationQueue& OperationQueue::main() {
    static auto* queue = new OperationQueue(MainExecutor::sharedPtr(), 1);
    return *queue;
}

void OperationQueue::addOperation(std::shared_ptr<Operation> operation) { state_->add(std::move(operation)); }

void OperationQueue::addOperation(std::function<void()> block) { state_->add(BlockOperation::make(std::move(block))); }

void OperationQueue::cancelAllOperations() {
    // operations() returns a copy, so cancel() runs without the queue mutex, which its observers
    // may need. Cancelled operations stay listed until they finish.
    for (auto& op : operations()) op->cancel();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock lock(state_->mutex);
    auto* s = state_.get();
    Runtime::blockUntil(lock, s->emptied, [s] { return s->entries.empty(); },
                        "OperationQueue.waitUntilAllOperationsAreFinished()");
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const {
    std::lock_guard lock(state_->mutex);
    std::vector<std::shared_ptr<Operation>> ops;
    for (auto& e : state_->entries) ops.push_back(e.operation);
    return ops;
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->entries.size();
}

int OperationQueue::maxConcurrentOperationCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->maxConcurrent;
}

void OperationQueue::setMaxConcurrentOperationCount(int count) {
    {
        std::lock_guard lock(state_->mutex);
        state_->maxConcurrent = count;
    }
    // Raising the limit may open slots at once; lowering it stops nothing already started.
    state_->pump();
}

}  // namespace platform
