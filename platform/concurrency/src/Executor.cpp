/*
 * Tracks per thread which executor is running and which ones are held exclusively, and runs jobs
 * under a common exception policy. Scopes maintain both records as jobs nest on a thread; the
 * deadlock checks of blocking calls read them.
 */
#include "platform/concurrency/Executor.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "ExecutionScope.hpp"
#include "platform/concurrency/Runtime.hpp"
#include "platform/core/Fatal.hpp"

namespace platform {
namespace {

thread_local Executor* tlCurrent = nullptr;
thread_local std::vector<const Executor*> tlHeld;

}  // namespace

Executor* currentExecutor() noexcept { return tlCurrent; }

bool Executor::isCurrent() const noexcept { return tlCurrent == this; }

bool isHeldByCurrentThread(const Executor* executor) noexcept {
    return std::find(tlHeld.begin(), tlHeld.end(), executor) != tlHeld.end();
}

namespace detail {

ExecutionScope::ExecutionScope(Executor* executor, bool exclusive) noexcept
    : previous_(tlCurrent), pushed_(exclusive) {
    tlCurrent = executor;
    if (pushed_) tlHeld.push_back(executor);
}

ExecutionScope::~ExecutionScope() {
    tlCurrent = previous_;
    // Popping the last entry is right only because scopes on one thread end in reverse order of
    // creation.
    if (pushed_) tlHeld.pop_back();
}

void runJob(Job& job, bool propagate) {
    if (propagate) {
        try {
            job();
        } catch (const FatalError&) {
            throw;
        } catch (const std::exception& e) {
            fatalError(std::string("Uncaught exception in a job: ") + e.what());
        } catch (...) {
            fatalError("Uncaught exception in a job");
        }
        return;
    }
    try {
        // The propagating call has already turned other exceptions into fatal errors, so this
        // catch only has to record them.
        runJob(job, true);
    } catch (...) {
        Runtime::reportFatal(std::current_exception());
    }
}

bool onProcessMainThread() noexcept {
    // On Linux the first thread's id equals the process id.
    return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid();
}

}  // namespace detail
}  // namespace platform
