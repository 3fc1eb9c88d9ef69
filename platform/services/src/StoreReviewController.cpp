/*
 * Counts the app's review requests and records each in SDKCallLog, drawing nothing itself; a reset
 * hook sets the count back to 0.
 */
#include "platform/services/StoreReviewController.hpp"

#include <atomic>

#include "platform/core/ResetHooks.hpp"
#include "platform/services/SDKCallLog.hpp"

namespace platform::services {
namespace {

std::atomic<int>& requestCount() {
    static std::atomic<int>* made = [] {
        // Never freed, so the pointer in the reset hook stays valid.
        auto* count = new std::atomic<int>(0);
        registerResetHook("platform.services.StoreReview", [count] { count->store(0); });
        return count;
    }();
    return *made;
}

}  // namespace

void StoreReviewController::requestReview() {
    SDKCallLog::record("StoreReview", "requestReview");
    ++requestCount();
}

int StoreReviewController::reviewRequests() { return requestCount().load(); }

}  // namespace platform::services
