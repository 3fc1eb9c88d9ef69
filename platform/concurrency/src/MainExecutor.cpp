/*
 * Queues jobs for the main thread and runs them there, one at a time, whenever that thread calls
 * one of the run methods. In live mode the queue here is drained directly; in the other modes the
 * turn-based methods hand over to Runtime, and deterministic jobs go to the test loop without
 * entering this queue.
 */
#include "platform/concurrency/MainExecutor.hpp"

#include <limits>

#include "ExecutionScope.hpp"
#include "RuntimeInternals.hpp"

namespace platform {

MainExecutor& MainExecutor::shared() { return static_cast<MainExecutor&>(*sharedPtr()); }

std::shared_ptr<Executor> MainExecutor::sharedPtr() {
    static const auto* instance = new std::shared_ptr<Executor>(std::make_shared<MainExecutor>());
    return *instance;
}

void MainExecutor::enqueue(Job job) {
    if (detail::currentMode() == Runtime::Mode::deterministic) {
        detail::testLoop().push(this, std::move(job));
        return;
    }
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    available_.notify_all();
    if (detail::currentMode() == Runtime::Mode::threaded) detail::notifyActivity();
}

std::size_t MainExecutor::runQueued(std::size_t limit) {
    std::size_t n = 0;
    while (n < limit) {
        Job job;
        {
            std::lock_guard lock(mutex_);
            if (jobs_.empty()) break;
            // Each job is taken out under the lock and run without it, so it can enqueue more
            // work.
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        detail::ExecutionScope scope(this, true);
        ++n;
        // An exception leaves runQueued; the scope is unwound and the jobs behind this one stay
        // queued.
        detail::runJob(job, true);
    }
    return n;
}

std::size_t MainExecutor::runOneTurn() {
    if (detail::currentMode() != Runtime::Mode::live) return Runtime::runOneTurn();
    // The count is taken before running, so a turn ends even if jobs keep adding work: three jobs
    // that each enqueue another run as three, leaving three.
    return runQueued(pendingCount());
}

std::size_t MainExecutor::runUntilIdle() {
    if (detail::currentMode() != Runtime::Mode::live) return Runtime::settle();
    // Unlike a single turn this has no limit, so jobs added meanwhile run too, and a job that
    // always enqueues another keeps it going.
    std::size_t total = 0;
    while (std::size_t n = runQueued(std::numeric_limits<std::size_t>::max())) total += n;
    return total;
}

bool MainExecutor::runUntil(const std::function<bool()>& done,
                            std::optional<std::chrono::milliseconds> timeout) {
    if (detail::currentMode() != Runtime::Mode::live) return Runtime::runUntil(done, false);
    auto until = timeout ? std::chrono::steady_clock::now() + *timeout
                         : std::chrono::steady_clock::time_point::max();
    for (;;) {
        runQueued(pendingCount());
        // Checked after the turn and before the time limit, so even a zero timeout runs the queued
        // jobs and tests the condition once.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        waitForWork(until);
    }
}

void MainExecutor::run() {
    {
        std::lock_guard lock(mutex_);
        // Clears the request left by an earlier stop, which would otherwise end this run after its
        // first pass.
        stopRequested_ = false;
    }
    for (;;) {
        runQueued(pendingCount());
        std::unique_lock lock(mutex_);
        available_.wait(lock, [this] { return stopRequested_ || !jobs_.empty(); });
        if (stopRequested_) return;
    }
}

void MainExecutor::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    available_.notify_all();
}

bool MainExecutor::isMainThread() noexcept {
    // The executor of the running job decides first: the process's first thread does not count as
    // main while it runs another executor's job.
    if (auto* current = currentExecutor()) return current == &shared();
    return detail::onProcessMainThread();
}

std::size_t MainExecutor::pendingCount() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
}

void MainExecutor::clearPending() {
    // Declared before the lock and so destroyed after it; a dropped job's captures may enqueue
    // again without deadlocking on mutex_.
    std::deque<Job> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(jobs_);
}

bool MainExecutor::waitForWork(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(mutex_);
    return available_.wait_until(lock, until, [this] { return stopRequested_ || !jobs_.empty(); });
}

}  // namespace platform
