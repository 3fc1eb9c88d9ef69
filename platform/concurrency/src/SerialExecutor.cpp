/*
 * Runs queued jobs in order of arrival on the threads of the global executor. enqueue() adds a job
 * and schedules a drain unless one is already pending. drain() runs a batch, then gives up its
 * thread and schedules another drain if jobs remain.
 */
#include "platform/concurrency/SerialExecutor.hpp"

#include "ExecutionScope.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/Runtime.hpp"

namespace platform {
namespace {
// Jobs run per turn on the pool before the executor yields its thread.
constexpr int kBatch = 64;
}  // namespace

std::shared_ptr<SerialExecutor> SerialExecutor::make(std::string label) {
    return std::make_shared<SerialExecutor>(Private{}, std::move(label));
}

void SerialExecutor::enqueue(Job job) {
    std::unique_lock lock(mutex_);
    jobs_.push_back(std::move(job));
    scheduleLocked(lock);
}

void SerialExecutor::scheduleLocked(std::unique_lock<std::mutex>& lock) {
    // A drain scheduled before the runtime switched modes was dropped.
    auto generation = Runtime::generation();
    if (scheduled_ && generation_ == generation) return;
    scheduled_ = true;
    generation_ = generation;
    // The submit happens without the mutex, so callers must not touch guarded state once this
    // returns.
    lock.unlock();
    auto self = std::static_pointer_cast<SerialExecutor>(shared_from_this());
    GlobalExecutor::shared().submit([self] { self->drain(); }, this);
}

void SerialExecutor::drain() {
    detail::ExecutionScope scope(this, true);
    for (int i = 0; i < kBatch; ++i) {
        Job job;
        {
            std::lock_guard lock(mutex_);
            if (jobs_.empty()) {
                scheduled_ = false;
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        try {
            // scheduled_ stays true while the job runs unlocked, so a job it enqueues here waits
            // for this drain instead of scheduling another.
            job();
        } catch (...) {
            std::unique_lock lock(mutex_);
            scheduled_ = false;
            // Without a new drain the remaining jobs would sit until the next enqueue, since the
            // exception ends this one.
            if (!jobs_.empty()) scheduleLocked(lock);
            throw;
        }
    }
    std::unique_lock lock(mutex_);
    scheduled_ = false;
    // With 100 jobs queued, the first drain runs 64 and the next one the other 36.
    if (!jobs_.empty()) scheduleLocked(lock);
}

}  // namespace platform
