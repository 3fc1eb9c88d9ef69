#pragma once
// The pieces of the runtime the executors share: the thread pool, the
// deterministic test loop, and the activity signal threaded settles wait on.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/concurrency/Executor.hpp"
#include "platform/concurrency/Runtime.hpp"

namespace platform::detail {

/// The CPUs the calling thread may run on (its affinity); 0 when unknown.
std::size_t allowedCpuCount() noexcept;
/// The pool's base number of workers for that many allowed CPUs (0:
/// unknown, then the hardware's thread count), between 2 and 8.
std::size_t poolSizeFor(std::size_t allowedCpus, unsigned hardwareThreads) noexcept;

class ThreadPool {
public:
    void submit(Job job);
    /// Nothing queued and nothing running.
    bool idle() const;
    bool waitIdle(std::chrono::steady_clock::time_point until);
    /// Drops queued jobs (running ones finish).
    void clear();
    std::size_t threadCount() const noexcept;

    /// A worker of this pool is about to block (a semaphore, a sync call, a
    /// synchronous wait for a task): while fewer than the base number of
    /// workers can run, another worker is started, as the platform's pool
    /// does, so that work the blocked ones wait for still runs. Surplus
    /// workers end when they find nothing to do. Other threads: nothing.
    void workerWillBlock();
    void workerDidUnblock();

private:
    void startLocked();
    void startWorkerLocked();
    void worker();

    mutable std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    std::size_t running_ = 0;
    std::size_t threads_ = 0;
    std::size_t sleeping_ = 0;
    /// Workers blocked inside a job, and how many workers should be able to run.
    std::size_t blocked_ = 0;
    std::size_t base_ = 0;
};

/// The FIFO every executor feeds in the deterministic mode.
class TestLoop {
public:
    void push(Executor* runAs, Job job);
    /// Runs the first job that may run and returns true; false when none.
    /// `restricted` (a blocked thread): skips jobs of executors this thread
    /// holds, and main's jobs when `mainHeld`.
    bool runNext(bool restricted, bool mainHeld);
    std::size_t size() const;
    void clear();
    /// Jobs pushed so far: a thread that found nothing to run compares it
    /// with what it saw then to learn whether a job came in since.
    std::uint64_t pushCount() const noexcept { return pushes_.load(); }

private:
    struct Entry {
        Executor* runAs;
        Job job;
    };
    mutable std::mutex mutex_;
    std::deque<Entry> entries_;
    std::atomic<std::uint64_t> pushes_{0};
};

ThreadPool& pool();
TestLoop& testLoop();
Runtime::Mode currentMode() noexcept;

/// Wakes a threaded settle that waits for the pool or main.
void notifyActivity();
/// Whether outside work (Runtime::ExternalWork) is outstanding.
bool externalWorkPending() noexcept;
/// For the test's thread once it found nothing to run, `seenPushes` being the
/// loop's push count read before it looked: returns false when nothing can
/// come any more (no outside work outstanding, no job pushed since, no timer
/// due); otherwise waits (up to the watchdog) while outside work is running
/// and nothing new came in, and returns true: look again.
bool waitForExternalWork(std::uint64_t seenPushes);

}  // namespace platform::detail
