/*
 * Gives labelled queues on top of executors: a serial executor, a barrier gate, the main executor
 * or the global pool. Asynchronous, delayed and synchronous work all ends in submit, which wraps
 * the block so that the running thread knows its queue. A synchronous call first rejects waits
 * that would block on themselves, then submits the block like any other and waits for it to signal
 * completion.
 */
#include "platform/concurrency/DispatchQueue.hpp"

#include <array>
#include <condition_variable>

#include "BarrierGate.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/Runtime.hpp"
#include "platform/concurrency/SerialExecutor.hpp"
#include "platform/concurrency/TimerHandle.hpp"
#include "platform/core/Fatal.hpp"

namespace platform {
namespace {

thread_local DispatchQueue* tlQueue = nullptr;

class QueueScope {
public:
    // Saves the outer queue, so a job run while another is blocked on the same thread restores the
    // right one when it ends.
    explicit QueueScope(DispatchQueue* q) noexcept : previous_(tlQueue) { tlQueue = q; }
    ~QueueScope() { tlQueue = previous_; }
    QueueScope(const QueueScope&) = delete;
    QueueScope& operator=(const QueueScope&) = delete;

private:
    DispatchQueue* previous_;
};

const char* qosName(DispatchQoS qos) {
    switch (qos) {
        case DispatchQoS::background: return "background";
        case DispatchQoS::utility: return "utility";
        case DispatchQoS::userInitiated: return "user-initiated";
        case DispatchQoS::userInteractive: return "user-interactive";
        case DispatchQoS::defaultQoS:
        case DispatchQoS::unspecified: break;
    }
    return "default";
}

}  // namespace

DispatchQueue::DispatchQueue(Private, std::string label, DispatchQoS qos, Kind kind,
                             std::shared_ptr<Executor> executor)
    : label_(std::move(label)), qos_(qos), kind_(kind), executor_(std::move(executor)) {}

std::shared_ptr<DispatchQueue> DispatchQueue::make(std::string label, DispatchQoS qos, Kind kind) {
    std::shared_ptr<Executor> executor;
    if (kind == Kind::serial) {
        executor = SerialExecutor::make(label);
    } else {
        executor = std::make_shared<detail::BarrierGate>(label);
    }
    return std::make_shared<DispatchQueue>(Private{}, std::move(label), qos, kind, std::move(executor));
}

DispatchQueue& DispatchQueue::main() {
    // Allocated once and not freed, so the queue remains usable while static objects are destroyed
    // at exit.
    static const auto* q = new std::shared_ptr<DispatchQueue>(std::make_shared<DispatchQueue>(
        Private{}, "com.quorvo.main-thread", DispatchQoS::userInteractive, Kind::serial, MainExecutor::sharedPtr()));
    return **q;
}

DispatchQueue& DispatchQueue::global(DispatchQoS qos) {
    static const auto* queues = [] {
        auto* all = new std::array<std::shared_ptr<DispatchQueue>, 6>;
        for (int i = 0; i < 6; ++i) {
            // The QoS value doubles as the array index, so the enumerators must stay within 0 to 5
            // and the array must grow with them.
            auto q = static_cast<DispatchQoS>(i);
            (*all)[i] = std::make_shared<DispatchQueue>(Private{}, std::string("com.quorvo.global.") + qosName(q),
                                                        q, Kind::concurrent, GlobalExecutor::sharedPtr());
        }
        return all;
    }();
    return *(*queues)[static_cast<int>(qos)];
}

DispatchQueue* DispatchQueue::current() noexcept {
    // The thread may since have entered a job of another executor that did not come through a
    // queue; tlQueue would then be the outer job's queue, so it counts only while its executor is
    // the current one.
    if (tlQueue && tlQueue->executor_.get() == currentExecutor()) return tlQueue;
    if (MainExecutor::isMainThread()) return &main();
    return nullptr;
}

void DispatchQueue::submit(Job block, bool barrier) {
    // The job holds the queue, so a caller may drop its last reference while blocks are still
    // waiting.
    auto self = shared_from_this();
    Job job = [self, block = std::move(block)]() mutable {
        QueueScope scope(self.get());
        block();
    };
    // Only queues built by make with a concurrent kind have a gate; for serial, main and global
    // queues the barrier flag has no effect.
    if (auto* gate = dynamic_cast<detail::BarrierGate*>(executor_.get())) {
        gate->submit(std::move(job), barrier);
    } else {
        executor_->enqueue(std::move(job));
    }
}

void DispatchQueue::asyncAfter(DispatchTime deadline, Job block) {
    // A distant-future deadline means never, so the block is dropped without arming a timer.
    if (deadline.isDistantFuture()) return;
    auto self = shared_from_this();
    // The timer callback only forwards the block to the queue; running it here would occupy the
    // clock's thread and bypass the queue's order.
    Clock::schedule(deadline.timePoint(), [self, block = std::move(block)]() mutable {
        self->async(std::move(block));
    });
}

void DispatchQueue::syncImpl(std::move_only_function<void()> block, bool barrier) {
    if (this == &main()) {
        if (MainExecutor::isMainThread()) {
            fatalError("DispatchQueue.main.sync called on the main thread: it would wait for itself (deadlock)");
        }
    } else if (isHeldByCurrentThread(executor_.get()) && (kind_ == Kind::serial || barrier)) {
        fatalError("DispatchQueue.sync on " + label_ + " from a block running on that queue: deadlock");
    } else if (kind_ == Kind::concurrent && barrier && executor_->isCurrent()) {
        fatalError("DispatchQueue.sync with a barrier on " + label_ + " from inside that queue: deadlock");
    }
    struct Wait {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
        bool abandoned = false;
        std::move_only_function<void()> block;
    };
    // Shared with the submitted job because blockUntil may throw and end this call while the job
    // is still queued.
    auto wait = std::make_shared<Wait>();
    wait->block = std::move(block);
    submit(
        [wait] {
            {
                std::lock_guard lock(wait->mutex);
                // The caller has already left with an exception, so a block that has not started
                // is skipped.
                if (wait->abandoned) return;
            }
            wait->block();
            {
                std::lock_guard lock(wait->mutex);
                wait->done = true;
            }
            wait->cv.notify_all();
        },
        barrier);
    std::unique_lock lock(wait->mutex);
    try {
        Runtime::blockUntil(lock, wait->cv, [&] { return wait->done; }, "DispatchQueue.sync on " + label_);
    } catch (...) {
        // The exception may arrive with the lock released; abandoned must be written under it,
        // because the job reads it on another thread.
        if (!lock.owns_lock()) lock.lock();
        wait->abandoned = true;
        throw;
    }
}

std::shared_ptr<const void> DispatchQueue::specificValue(const void* key) const {
    std::lock_guard lock(specificsMutex_);
    auto it = specifics_.find(key);
    return it == specifics_.end() ? nullptr : it->second;
}

void DispatchQueue::setSpecificValue(const void* key, std::shared_ptr<const void> value) {
    std::lock_guard lock(specificsMutex_);
    // Null means no value in specificValue, so storing null removes the key instead of keeping an
    // empty entry.
    if (value) {
        specifics_[key] = std::move(value);
    } else {
        specifics_.erase(key);
    }
}

}  // namespace platform
