#include <algorithm>

#include "ExecutionScope.hpp"
#include "RuntimeInternals.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"

namespace platform::detail {

namespace {
/// The pool whose worker this thread is, if any.
thread_local ThreadPool* workerOf = nullptr;
/// The most workers at once, blocked ones included.
constexpr std::size_t kMaxWorkers = 64;
}  // namespace

void ThreadPool::submit(Job job) {
    bool wake;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        if (threads_ == 0) startLocked();
        // A busy worker takes the job when it is done; wake one only when
        // the queue holds more jobs than there are workers on it.
        wake = sleeping_ > 0 && jobs_.size() > threads_ - sleeping_ - running_;
    }
    if (wake) work_.notify_one();
}

void ThreadPool::startLocked() {
    unsigned hw = std::thread::hardware_concurrency();
    base_ = std::clamp(hw, 2u, 8u);
    for (std::size_t i = 0; i < base_; ++i) startWorkerLocked();
}

void ThreadPool::startWorkerLocked() {
    ++threads_;
    std::thread([this] { worker(); }).detach();
}

void ThreadPool::workerWillBlock() {
    if (workerOf != this) return;
    std::lock_guard lock(mutex_);
    ++blocked_;
    if (threads_ - blocked_ < base_ && threads_ < kMaxWorkers) startWorkerLocked();
}

void ThreadPool::workerDidUnblock() {
    if (workerOf != this) return;
    std::lock_guard lock(mutex_);
    --blocked_;
}

void ThreadPool::worker() {
    workerOf = this;
    std::unique_lock lock(mutex_);
    for (;;) {
        if (jobs_.empty()) {
            // A worker started for a blocked one ends once it is surplus.
            if (threads_ - blocked_ > base_) {
                --threads_;
                return;
            }
            ++sleeping_;
            work_.wait(lock, [this] { return !jobs_.empty(); });
            --sleeping_;
        }
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        ++running_;
        lock.unlock();
        {
            ExecutionScope scope(&GlobalExecutor::shared(), false);
            runJob(job, false);
            job = nullptr;
        }
        lock.lock();
        --running_;
        if (running_ == 0 && jobs_.empty()) {
            idle_.notify_all();
            lock.unlock();
            notifyActivity();
            lock.lock();
        }
    }
}

bool ThreadPool::idle() const {
    std::lock_guard lock(mutex_);
    return running_ == 0 && jobs_.empty();
}

bool ThreadPool::waitIdle(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(mutex_);
    return idle_.wait_until(lock, until, [this] { return running_ == 0 && jobs_.empty(); });
}

void ThreadPool::clear() {
    std::deque<Job> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(jobs_);
    }
}

std::size_t ThreadPool::threadCount() const noexcept {
    std::lock_guard lock(mutex_);
    return threads_;
}

}  // namespace platform::detail
