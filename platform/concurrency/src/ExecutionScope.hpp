#pragma once
// Marks the calling thread as running a job of an executor, for
// currentExecutor() and for the executors a blocked thread holds.
#include "platform/concurrency/Executor.hpp"

namespace platform::detail {

class ExecutionScope {
public:
    /// `exclusive`: the executor cannot run anything else meanwhile (serial,
    /// main, a barrier of a concurrent queue).
    ExecutionScope(Executor* executor, bool exclusive) noexcept;
    ~ExecutionScope();
    ExecutionScope(const ExecutionScope&) = delete;
    ExecutionScope& operator=(const ExecutionScope&) = delete;

private:
    Executor* previous_;
    bool pushed_;
};

/// Runs a job. `propagate`: exceptions leave (the test's thread); otherwise a
/// FatalError is recorded for the test's thread and any other exception is
/// turned into one (fatalError), so no job can take a pool thread down.
void runJob(Job& job, bool propagate);

/// The process's main thread (the first thread of the process).
bool onProcessMainThread() noexcept;

}  // namespace platform::detail
