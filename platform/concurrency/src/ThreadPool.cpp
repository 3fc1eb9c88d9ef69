#include <sched.h>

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
/// The base number of workers, whatever the CPUs: at least two, so that a
/// job waiting on another without announcing it (a plain lock, a library's
/// own wait) still lets that other run; at most eight.
constexpr std::size_t kMinBase = 2;
constexpr std::size_t kMaxBase = 8;
}  // namespace

std::size_t allowedCpuCount() noexcept {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    return static_cast<std::size_t>(CPU_COUNT(&set));
}

std::size_t poolSizeFor(std::size_t allowedCpus, unsigned hardwareThreads) noexcept {
    // Unknown affinity (none reported): the hardware's count, if known.
    const std::size_t cpus = allowedCpus != 0 ? allowedCpus : hardwareThreads;
    return std::clamp(cpus, kMinBase, kMaxBase);
}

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
    // The CPUs this process may run on (taskset, cgroups' cpusets, a
    // container), not the machine's: more workers than CPUs only trade
    // wake-ups. New threads inherit the starting thread's affinity.
    base_ = poolSizeFor(allowedCpuCount(), std::thread::hardware_concurrency());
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
