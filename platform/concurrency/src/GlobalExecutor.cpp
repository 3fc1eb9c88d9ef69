/*
 * Sends pool work to the test loop in deterministic mode, and otherwise to the thread pool unless
 * PoolDonation keeps the job.
 */
#include "platform/concurrency/GlobalExecutor.hpp"

#include "RuntimeInternals.hpp"
#include "platform/concurrency/PoolDonation.hpp"

namespace platform {

GlobalExecutor& GlobalExecutor::shared() { return static_cast<GlobalExecutor&>(*sharedPtr()); }

std::shared_ptr<Executor> GlobalExecutor::sharedPtr() {
    // Held by a pointer that is not deleted, so late jobs during exit still find the executor.
    static const auto* instance = new std::shared_ptr<Executor>(std::make_shared<GlobalExecutor>());
    return *instance;
}

void GlobalExecutor::submit(Job job, Executor* runAs) {
    if (detail::currentMode() == Runtime::Mode::deterministic) {
        // Only the test loop needs runAs, to attribute the job to the executor that submitted it.
        detail::testLoop().push(runAs, std::move(job));
    } else if (!PoolDonation::keep(job)) {
        detail::pool().submit(std::move(job));
    }
}

std::size_t GlobalExecutor::threadCount() const noexcept { return detail::pool().threadCount(); }

}  // namespace platform
