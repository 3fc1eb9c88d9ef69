/*
 * Collects finished responses in arrival order under a mutex; readers get a copy that later
 * additions leave unchanged.
 */
#include "platform/services/ADJActivityHandler.hpp"

namespace platform::services {

void ADJActivityHandler::finishedTracking(const ADJResponseData& response) {
    std::lock_guard lock(mutex_);
    finished_.push_back(response);
}

std::vector<ADJResponseData> ADJActivityHandler::finishedResponses() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

}  // namespace platform::services
