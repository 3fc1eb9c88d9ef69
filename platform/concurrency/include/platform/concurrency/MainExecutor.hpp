#pragma once
// The main run loop: jobs that must run on the main thread (UI, main-actor
// code, DispatchQueue::main, timers). The host's main thread runs it; in the
// deterministic test mode the test loop runs it together with everything else.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/concurrency/Executor.hpp"

namespace platform {

class MainExecutor final : public Executor {
public:
    static MainExecutor& shared();
    static std::shared_ptr<Executor> sharedPtr();

    void enqueue(Job job) override;
    std::string_view label() const noexcept override { return "com.quorvo.main-thread"; }

    /// One turn: the jobs that were queued when the turn began (jobs they
    /// enqueue run in a later turn). In the deterministic mode, one turn of the
    /// test loop (all executors, then due timers). Returns how many jobs ran.
    std::size_t runOneTurn();
    /// Turns until nothing is queued (deterministic: Runtime::settle()).
    std::size_t runUntilIdle();
    /// Live: runs main jobs as they come until `done()` holds or the time-out
    /// passes; returns done(). `done()` is checked after each batch of jobs:
    /// whoever makes it true from another thread must also enqueue a job (an
    /// empty one will do). Call from the main thread only.
    bool runUntil(const std::function<bool()>& done,
                  std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    /// Live: runs main jobs until stop() (the host's main loop).
    void run();
    void stop();

    /// The main-thread check: true inside a job of the main executor, and on
    /// the process's main thread outside any job. A job of the pool is never
    /// "on main", even in the deterministic mode where it runs on the test's
    /// thread; that is how a missing hop to main shows in tests.
    static bool isMainThread() noexcept;

    /// Jobs queued on the main executor's own queue (live and threaded modes).
    std::size_t pendingCount() const;

    // Used by the runtime.
    void clearPending();
    /// Runs up to `limit` jobs of the own queue on the calling thread.
    std::size_t runQueued(std::size_t limit);

private:
    bool waitForWork(std::chrono::steady_clock::time_point until);

    mutable std::mutex mutex_;
    std::condition_variable available_;
    std::deque<Job> jobs_;
    bool stopRequested_ = false;
};

inline MainExecutor& mainExecutor() { return MainExecutor::shared(); }

}  // namespace platform
