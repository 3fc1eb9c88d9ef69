#pragma once
// The attribution service's answer to one delivery attempt of a package.
#include <string>

#include "platform/services/ADJActivityKind.hpp"

namespace platform::services {

struct ADJResponseData {
    ADJActivityKind activityKind = ADJActivityKind::unknown;
    bool success = false;
    /// Set when the package stays queued to be sent again.
    bool willRetry = false;
    std::string message;
};

}  // namespace platform::services
