#pragma once
// One queued activity of the attribution SDK (a session, an event, ...).
#include <map>
#include <string>

#include "platform/services/ADJActivityKind.hpp"

namespace platform::services {

struct ADJActivityPackage {
    ADJActivityKind activityKind = ADJActivityKind::unknown;
    std::string path;
    std::map<std::string, std::string> parameters;
    /// How often the SDK's own retry handling has retried this package.
    int retries = 0;
};

}  // namespace platform::services
