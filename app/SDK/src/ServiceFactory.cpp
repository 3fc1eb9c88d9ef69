/*
 * Gives out the analytics usage service held in a SharedInstance, passing along the function that
 * builds it on QuorvoSDK::shared(); the service is not built before the first call.
 */
#include "QuorvoSDK/ServiceFactory.hpp"

#include "QuorvoSDK/AnalyticsUsageService.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "platform/core/SharedInstance.hpp"

namespace quorvo::sdk {

namespace {
platform::SharedInstance<AnalyticsUsageServiceProtocol> cachedAnalyticsUsageService(
    "ServiceFactory.analyticsUsageService");
}  // namespace

std::shared_ptr<AnalyticsUsageServiceProtocol> ServiceFactory::analyticsUsageService() {
    return cachedAnalyticsUsageService.get(
        [] { return std::make_shared<AnalyticsUsageService>(QuorvoSDK::shared()); });
}

}  // namespace quorvo::sdk
