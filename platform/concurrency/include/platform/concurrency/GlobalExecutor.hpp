#pragma once
// The shared concurrent executor: a thread pool (hardware threads, at least
// two, at most eight) started on first use. In the deterministic test mode
// its jobs go to the test loop instead and run on the test's thread.
#include <cstddef>
#include <memory>

#include "platform/concurrency/Executor.hpp"

namespace platform {

class GlobalExecutor final : public Executor {
public:
    static GlobalExecutor& shared();
    /// shared() as a shared_ptr (for task contexts and queues).
    static std::shared_ptr<Executor> sharedPtr();

    void enqueue(Job job) override { submit(std::move(job), this); }
    std::string_view label() const noexcept override { return "com.quorvo.global-concurrent"; }
    bool isExclusive() const noexcept override { return false; }

    /// Runs `job` on the pool on behalf of `runAs`, an executor built on the
    /// pool (a serial executor, a concurrent queue). The job itself marks
    /// itself as running on `runAs`; the deterministic loop uses `runAs` only
    /// to decide which jobs a thread blocked in a synchronous wait may still
    /// run.
    void submit(Job job, Executor* runAs);

    /// Pool threads (0 before first use).
    std::size_t threadCount() const noexcept;
};

/// Shorthand for GlobalExecutor::shared().
inline GlobalExecutor& globalExecutor() { return GlobalExecutor::shared(); }

}  // namespace platform
