#pragma once
// Hands out the app API services that are not fields of the root. The
// usage-statistics service is created on first request over the shared root
// and the same instance is returned for the rest of the run (a test reset
// drops it, together with the root).
#include <memory>

#include "QuorvoSDK/AnalyticsUsageServiceProtocol.hpp"

namespace quorvo::sdk {

class ServiceFactory {
public:
    ServiceFactory() = delete;

    static std::shared_ptr<AnalyticsUsageServiceProtocol> analyticsUsageService();
};

}  // namespace quorvo::sdk
