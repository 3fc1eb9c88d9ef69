/*
 * Queues jobs for several executors in one list and runs them one at a time on the thread that
 * calls runNext. Jobs are moved out under the mutex and run without it, so a job may push more.
 */
#include "ExecutionScope.hpp"
#include "RuntimeInternals.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainExecutor.hpp"

namespace platform::detail {

void TestLoop::push(Executor* runAs, Job job) {
    {
        std::lock_guard lock(mutex_);
        entries_.push_back(Entry{runAs, std::move(job)});
        pushes_.fetch_add(1);
    }
    // A settle waiting for outside work wakes when that work posts its result.
    if (externalWorkPending()) notifyActivity();
}

bool TestLoop::runNext(bool restricted, bool mainHeld) {
    Entry entry;
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.begin();
        // In restricted mode, jobs of an executor this thread already holds are stepped over and
        // keep their place; the earliest remaining one runs. With the queue main, A, main and
        // mainHeld set, A is taken, provided this thread does not hold it.
        if (restricted) {
            auto* main = &MainExecutor::shared();
            while (it != entries_.end() &&
                   (isHeldByCurrentThread(it->runAs) || (mainHeld && it->runAs == main))) {
                ++it;
            }
        }
        if (it == entries_.end()) return false;
        entry = std::move(*it);
        entries_.erase(it);
    }
    Executor* main = &MainExecutor::shared();
    bool onMain = entry.runAs == main;
    ExecutionScope scope(onMain ? main : static_cast<Executor*>(&GlobalExecutor::shared()), onMain);
    runJob(entry.job, true);
    return true;
}

std::size_t TestLoop::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void TestLoop::clear() {
    // Jobs are destroyed after the unlock, since their captures may run code that pushes.
    std::deque<Entry> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(entries_);
    }
}

}  // namespace platform::detail
