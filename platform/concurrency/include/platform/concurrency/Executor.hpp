#pragma once
// Executors run jobs. Three kinds exist: the shared concurrent pool
// (GlobalExecutor), serial executors on top of it (SerialExecutor, one per
// actor or serial queue) and the main executor (MainExecutor, the main run
// loop). Every executor is owned by a shared_ptr, so a suspended task can
// keep the executor it will resume on alive.
//
// Which thread runs a job depends on the Runtime mode: live and threaded
// modes use real threads; the deterministic test mode runs every job on the
// test's thread when the test settles.
#include <functional>
#include <memory>
#include <string_view>

namespace platform {

using Job = std::move_only_function<void()>;

class Executor : public std::enable_shared_from_this<Executor> {
public:
    virtual ~Executor() = default;
    Executor() = default;
    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;

    /// Schedules `job`; never runs it inline. Safe from any thread.
    virtual void enqueue(Job job) = 0;
    virtual std::string_view label() const noexcept = 0;
    /// Whether the executor runs one job at a time (serial and main).
    virtual bool isExclusive() const noexcept { return true; }

    /// True when the calling code runs as a job of this executor.
    bool isCurrent() const noexcept;
};

/// The executor whose job the calling thread is running, or nullptr outside
/// any job (for example the test body, or the host's main function).
Executor* currentExecutor() noexcept;

/// Whether `executor` is running a job somewhere up the calling thread's
/// stack (a job of it blocks, directly or through nested synchronous waits).
bool isHeldByCurrentThread(const Executor* executor) noexcept;

}  // namespace platform
