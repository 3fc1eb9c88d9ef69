/*
 * Lets a thread hold back one job, which keep() accepts during an open window, for its own code to
 * take and run; a job nobody took goes to the pool when the donation ends.
 */
#include "platform/concurrency/PoolDonation.hpp"

#include <utility>

#include "ExecutionScope.hpp"
#include "RuntimeInternals.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"

namespace platform {
namespace {

thread_local PoolDonation* tlDonation = nullptr;

}  // namespace

PoolDonation::Window::Window() noexcept : donation_(tlDonation) {
    // With the pointer null, this inner window's destructor cannot close the outer one.
    if (donation_ && donation_->open_) donation_ = nullptr;  // an outer window has it open
    if (donation_) donation_->open_ = true;
}

PoolDonation::Window::~Window() {
    if (donation_) donation_->open_ = false;
}

// Donations form a stack per thread, so they must end in reverse order on the thread that made
// them.
PoolDonation::PoolDonation() noexcept : previous_(tlDonation) { tlDonation = this; }

PoolDonation::~PoolDonation() {
    tlDonation = previous_;
    if (job_) detail::pool().submit(std::move(job_));
}

Job PoolDonation::take() noexcept { return std::exchange(job_, nullptr); }

void PoolDonation::run(Job& job) {
    detail::ExecutionScope scope(&GlobalExecutor::shared(), false);
    detail::runJob(job, false);
}

bool PoolDonation::keep(Job& job) noexcept {
    PoolDonation* d = tlDonation;
    // On false the job is untouched and still the caller's.
    if (!d || !d->open_ || d->job_) return false;
    d->job_ = std::move(job);
    return true;
}

}  // namespace platform
